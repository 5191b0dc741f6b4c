/*
 * Moves a cursor through a byte image, with each typed call reduced to a request for the next n
 * bytes. Once a read runs past the end, all later requests fail too, so a record's reader can run
 * to its end and the error be tested once.
 */
#include "frontend/RecordStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/ErrorManager.h"
#include "engine/LittleEndian.h"

RecordStream::RecordStream(uint8_t* bytes_, size_t size_, bool bWriting_)
    : bytes(bytes_), size(size_), bWriting(bWriting_) {}

RecordStream::RecordStream(const uint8_t* bytes_, size_t size_)
    : bytes(const_cast<uint8_t*>(bytes_)), size(size_), bWriting(false) {}

uint8_t* RecordStream::at(size_t n) {
  // offset never exceeds size, so the subtraction cannot wrap. With size 10 and offset 8, a
  // request for 4 fails and moves the cursor to 10.
  if (!bError && n <= size - offset) {
    uint8_t* p = bytes + offset;
    offset += n;
    return p;
  }
  QOV_ASSERT_MSG(!bWriting, "Record overflow.");
  bError = true;
  offset = size;
  return nullptr;
}

void RecordStream::doBytes(void* data, size_t n) {
  uint8_t* p = at(n);
  if (!p)
    std::memset(data, 0, n);
  else if (bWriting)
    std::memcpy(p, data, n);
  else
    std::memcpy(data, p, n);
}

void RecordStream::doUInt32(uint32_t& v) {
  uint8_t* p = at(4);
  if (!p)
    v = 0;
  else if (bWriting)
    putLE32(p, v);
  else
    v = getLE32(p);
}

void RecordStream::doInt32(int32_t& v) {
  uint32_t u = static_cast<uint32_t>(v);
  doUInt32(u);
  v = static_cast<int32_t>(u);
}

// The low half goes first, which makes the eight bytes little-endian: 0x100000002 is stored as 02
// 00 00 00 01 00 00 00.
void RecordStream::doInt64(int64_t& v) {
  uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
  uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
  doUInt32(low);
  doUInt32(high);
  v = static_cast<int64_t>(uint64_t(high) << 32 | low);
}

void RecordStream::doFloat(float& v) {
  uint32_t u = std::bit_cast<uint32_t>(v);
  doUInt32(u);
  v = std::bit_cast<float>(u);
}

void RecordStream::doDouble(double& v) {
  int64_t u = std::bit_cast<int64_t>(v);
  doInt64(u);
  v = std::bit_cast<double>(u);
}

void RecordStream::doCounter(int32_t& v) {
  doInt32(v);
  doZeros(COUNTER_SLOT_SIZE - 4);
}

void RecordStream::doZeros(size_t n) {
  uint8_t* p = at(n);
  if (p && bWriting) std::memset(p, 0, n);
}

void RecordStream::assertFilled() const { QOV_ASSERT_MSG(offset == size, "Record size mismatch."); }

// low must not exceed high. A value of 12 in [0, 9] becomes 9 and gives true.
bool clampRecordValue(int32_t& value, int32_t low, int32_t high) {
  const int32_t kept = std::clamp(value, low, high);
  const bool changed = kept != value;
  value = kept;
  return changed;
}
