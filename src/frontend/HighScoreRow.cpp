/*
 * Turns a score row into its 56 stored bytes and back, and ties a tag to those bytes. Signing and
 * checking share one digest routine, so both see the same image. Any later change to a field, even
 * to padding or the bytes behind the name's NUL, makes the tag stale, so sign must come last.
 */
#include "frontend/HighScoreRow.h"

#include <cstring>

#include "engine/MD5Digest.h"
#include "frontend/RecordStream.h"

void HighScoreRow::serialize(RecordStream& stream) {
  stream.doBytes(tag, sizeof(tag));
  stream.doBytes(name, sizeof(name));
  stream.doInt32(score);
  stream.doInt32(progress);
  stream.doInt32(difficulty);
  stream.doInt32(padding);
  stream.doInt64(time);
}

void HighScoreRow::toBytes(uint8_t (&bytes)[STORED_SIZE]) const {
  RecordStream stream(bytes, STORED_SIZE, true);
  // serialize is non-const because it also reads rows in; a writing stream leaves the fields as
  // they are.
  const_cast<HighScoreRow*>(this)->serialize(stream);
}

namespace {
MD5Digest digestWithZeroTag(const HighScoreRow& row) {
  uint8_t bytes[HighScoreRow::STORED_SIZE];
  row.toBytes(bytes);
  // The tag can't cover itself, and it is the first field serialized, so clearing the leading
  // bytes removes it.
  std::memset(bytes, 0, HighScoreRow::TAG_SIZE);
  MD5Digest digest;
  digest.compute(MD5_RECORD_SALT, bytes, sizeof(bytes));
  return digest;
}
}  // namespace

void HighScoreRow::sign() {
  MD5Digest digest = digestWithZeroTag(*this);
  std::memcpy(tag, digest.bytes, sizeof(tag));
}

void HighScoreRow::markUnsigned() {
  std::memset(tag, 0, sizeof(tag));
  tag[0] = 1;
}

bool HighScoreRow::isSigned() const {
  MD5Digest digest = digestWithZeroTag(*this);
  return std::memcmp(digest.bytes, tag, sizeof(tag)) == 0;
}

std::string HighScoreRow::getName() const { return std::string(name, strnlen(name, NAME_SIZE)); }

void HighScoreRow::setName(const char* text) {
  size_t n = strnlen(text, NAME_SIZE - 1);
  std::memcpy(name, text, n);
  name[n] = 0;
}
