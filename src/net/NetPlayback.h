#pragma once
// The player of one recording of a network game. The header gives the role the recording
// role's host UID, network step period and shared random generator; then, once per network
// step, `feed` hands out the next recorded command packet when it falls due.
//
// Recording file, little-endian, fields back to back:
//   0     32    game name, zero-terminated: "QZ5" (bytes after the zero are not looked at)
//   32    16    version, zero-terminated: "3.72"
//   48    4     host UID, u32
//   52    8     network step period, f64 seconds
//   60    4     generator state size, u32: 2500
//   64    2500  NetRandom state: 624 u32 words, then the u32 index
//   2564  ...   records to the end of the file: time f64 seconds, length u32, length bytes
//
// Recordings are untrusted: a header that is cut short, names another game or version, or holds
// a state or step period out of range leaves the role's fields as they were; a record that is
// cut short or longer than the rest of the file ends the playback. Each logs one "WARNING: "
// line and the playback counts as finished.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class DiskFile;
class NetRandom;
class Packet;

class NetPlayback : public QovBase {
public:
  static constexpr int NAME_SIZE = 32;
  static constexpr int VERSION_SIZE = 16;
  static constexpr int HOST_UID_OFFSET = 48;
  static constexpr int PERIOD_OFFSET = 52;
  static constexpr int RANDOM_SIZE_OFFSET = 60;
  static constexpr int RANDOM_OFFSET = 64;
  static constexpr int RANDOM_SIZE = 2500;
  static constexpr int HEADER_SIZE = RANDOM_OFFSET + RANDOM_SIZE;
  static constexpr int TIME_SIZE = 8;
  static constexpr int LENGTH_SIZE = 4;
  // Longest record accepted: the largest message a peer node joins.
  static constexpr uint32_t MAX_RECORD_LENGTH = 4 * 1024 * 1024;
  // Step periods accepted from a header (the role's step clock needs a usable period).
  static constexpr double MIN_PERIOD = 0.001;
  static constexpr double MAX_PERIOD = 10.0;

  // Opens the file for reading; `file` stays empty (with a WARNING) when it cannot be opened.
  explicit NetPlayback(const std::string& fileName);
  ~NetPlayback() override;

  // Reads and checks the header into the role's fields, then the first record's time stamp,
  // which falls due at once. Nothing without a file.
  void playbackHeader(uint32_t& hostUID, double& tickPeriod, NetRandom& random);
  // The next record as a packet in reading mode (the caller deletes it), or null while none is
  // due. Holding F11 while a record is fed makes the next one due at once.
  Packet* feed();

  bool bFinished = true;
  // Why the recording could not be played to its end ("" while nothing went wrong).
  std::string failure;
  DiskFile* file = nullptr;
  double nextPacketTime = 0.0;
  double timeOffset = 0.0;

private:
  // Null when the header is sound, else what is wrong with it.
  static const char* checkHeader(const uint8_t* header);
  // Up to count bytes; how many arrived.
  uint32_t readField(void* bytes, uint32_t count);
  void readFirstTime();
  void readNextTime(double now);
  Packet* readRecord();
  // One WARNING line; the playback is finished.
  void stop(const char* function, const char* reason);
  static double now();

  std::string fileName;
  int64_t unread = 0;
};
