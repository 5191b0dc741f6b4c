#pragma once
// The settings and high-score record, one fixed 856-byte little-endian image, stored as
// "QZ5.hst" in the data folder (FileManager's packed container, version "3.72") and uploaded
// whole. The fields below are in image order; "filler" bytes keep the random words the defaults
// put there.
//
//     0 32 gameName "QZ5"          32 16 version "3.72"         48 36 reserved (48 = 0, word 80 = 0)
//    84  2 countryCode "--"        86  2 unused                 88 560 highScores, row k at 88 + 56 k
//   648  4 detail                 652  4 videoMode              656  4 maxFps
//   660  1 bFullScreen            661  1 bBilinearFilter        662  1 bVSync      663 1 bShowFps
//   664  4 soundQuality           668  4 soundVolume            672  4 musicVolume
//   676  1 bInGameMusic           677  3 unused                 680  4 controlSensitivity
//   684  1 bAllowCheats           685  1 bInGameHelp            686  1 bSwapMouseButtons
//   687 16 netKeyword             703 16 unused                 719  1 bNetWizardDone
//   720 16 masterServerAddress (socket address: family 2, port and address in network order)
//   736  4 connectionType         740  4 maxPlayers             744  4 netSearchRange
//   748  4 unused (0)             752  4 countryIndex           756 12 location x, y, z
//   768 52 keyBindings (13 key codes, the two players' codes of an action side by side)
//   820  4 unused                 824  8 runStartTime           832  4 totalPlayTime
//   836  1 bNameEntryAtStart      837 19 unused
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/HighScoreRow.h"
#include "net/NetAddress.h"

class RecordStream;

class HstRecord {
public:
  static constexpr int STORED_SIZE = 856;
  static constexpr int ROW_COUNT = 10;
  static constexpr int KEY_COUNT = 13;
  static constexpr int KEY_CODE_COUNT = 312;
  // keyBindings index: action + local player number (0 or 1); KEY_CHAT has one code.
  enum { KEY_LEFT = 0, KEY_RIGHT = 2, KEY_UP = 4, KEY_DOWN = 6, KEY_FIRE = 8, KEY_MISSILE = 10,
         KEY_CHAT = 12 };

  using Clock = int64_t (*)();  // whole seconds
  // Seconds since 1970-01-01 UTC: the times of day the record stores (high scores, the run's start).
  static int64_t systemClock();
  // The play time's clock, in seconds: CLOCK_MONOTONIC (as CloseSaver's signal time), which
  // neither a clock step (by hand, NTP) nor a suspend moves, less the time in which the game did
  // not run (TimeKeeper::stalledSeconds: a stopped process counts nothing).
  static int64_t playTimeClock();
  // The play time's clock at a time of CLOCK_MONOTONIC (a close signal's), less the stalls so far.
  static int64_t playTimeAt(double monotonicSeconds);

  explicit HstRecord(Clock clock = systemClock, Clock playClock = playTimeClock);
  ~HstRecord();
  HstRecord(const HstRecord&) = delete;
  HstRecord& operator=(const HstRecord&) = delete;

  void setDefaults();
  void migrateOldFile();
  // A file that cannot be used is moved aside (FileManager::loadUserPackedFile); the record
  // keeps its state.
  void load();
  // Temporary file, then rename; false (old file kept) when the write failed or when the file
  // could not be read and was left in place.
  bool save();
  static std::string getFileName();
  static std::string getFilePath();
  // The session's play time ends at `when` (playClock's seconds; a close asked for then), not
  // when the record is saved as it goes: a close that waited counts none of its wait. 0, or a time
  // the clock has not reached, leaves the end at the save.
  void endSessionAt(int64_t when) { sessionEnd = when; }
  void resetHighScores();
  int insertHighScore(const char* name, int score, int progress, int difficulty, bool bSign);

  std::vector<uint8_t> toBytes() const;
  bool fromBytes(const uint8_t* bytes, size_t size);
  void serialize(RecordStream& stream);
  // Settings from a file brought into the ranges their options offer (filler and the rows are
  // left alone); true when something had to change.
  bool sanitize();

  char gameName[32];
  char version[16];
  uint8_t reserved[36];
  char countryCode[2];
  uint8_t unused86[2];
  HighScoreRow highScores[ROW_COUNT];
  int32_t detail;
  int32_t videoMode;
  int32_t maxFps;
  uint8_t bFullScreen;
  uint8_t bBilinearFilter;
  uint8_t bVSync;
  uint8_t bShowFps;
  int32_t soundQuality;
  int32_t soundVolume;
  int32_t musicVolume;
  uint8_t bInGameMusic;
  uint8_t unused677[3];
  int32_t controlSensitivity;
  uint8_t bAllowCheats;
  uint8_t bInGameHelp;
  uint8_t bSwapMouseButtons;
  char netKeyword[16];
  uint8_t unused703[16];
  uint8_t bNetWizardDone;
  NetAddress masterServerAddress;
  int32_t connectionType;
  int32_t maxPlayers;
  int32_t netSearchRange;
  int32_t unused748;
  int32_t countryIndex;
  float location[3];
  int32_t keyBindings[KEY_COUNT];
  uint8_t unused820[4];
  int64_t runStartTime;
  int32_t totalPlayTime;
  uint8_t bNameEntryAtStart;
  uint8_t unused837[19];

  Clock clock;
  Clock playClock;
  int64_t sessionStart = 0;  // playClock's seconds at the load
  int64_t sessionEnd = 0;
  // The file could neither be read nor moved aside: it is never written over.
  bool bFileLeft = false;

private:
  void setOptionDefaults();
  void addSessionPlayTime();
};
