#pragma once
// One row of the local high-score table, 56 bytes little-endian:
//    0 16 tag: MD5Digest keyed with MD5_RECORD_SALT over the 56 row bytes with the tag zeroed,
//         or the unsigned mark (byte 0 = 1, the rest 0), or zeros (never entered by a game)
//   16 16 name, NUL-terminated (bytes after the NUL keep what they held)
//   32  4 score      36 4 progress (121: won)      40 4 difficulty      44 4 padding
//   48  8 time, seconds since 1970-01-01 UTC
#include <cstdint>
#include <string>

class RecordStream;

class HighScoreRow {
public:
  static constexpr int STORED_SIZE = 56;
  static constexpr int TAG_SIZE = 16;
  static constexpr int NAME_SIZE = 16;
  static constexpr int32_t PROGRESS_WON = 121;

  void serialize(RecordStream& stream);
  void toBytes(uint8_t (&bytes)[STORED_SIZE]) const;
  // Tag = keyed MD5 over the row with a zero tag.
  void sign();
  void markUnsigned();
  bool isSigned() const;  // the tag verifies
  std::string getName() const;  // up to the first NUL, at most 16 characters
  void setName(const char* text);  // at most 15 characters and the NUL; later bytes kept

  uint8_t tag[TAG_SIZE];
  char name[NAME_SIZE];
  int32_t score;
  int32_t progress;
  int32_t difficulty;
  int32_t padding;
  int64_t time;
};
