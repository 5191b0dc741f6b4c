#pragma once
// The one byte buffer through which everything that crosses the network, and every saved game,
// is written and read. Each do... operation takes a reference and writes it at the cursor while
// bWriting is set, or reads into it otherwise, so one serialiser serves both directions.
//
// Wire forms (little-endian):
//   doUInt    7-bit groups, lowest first, bit 7 = more; 0..2^31-1, at most 5 bytes
//   doInt     first byte: bit 7 more, bit 6 negative, bits 0-5 magnitude; then 7-bit groups
//   doFloat   16 bits: sign 15, exponent 10-14 (float exponent - 112), top 10 mantissa bits
//   doBit     packed eight to a flag byte, reserved at the cursor where the first bit falls
//   doUString doUInt length (< 1024), then the bytes XOR 0x2E
//   doAddress IPv4 as u32 (first octet most significant), port as u16
//   doPointer2 object UID (0 = null); doResourcePointer2 registered name ("" = null)
//   doClassID class id as doUInt, or with MODE_DEBUG the class's name hash as 4 raw bytes
//   doHeader  doUInt sequence, one packed bit `continued`
//
// Reading is checked: a read past the end, an overlong or out-of-range varint, an over-long
// string, an unknown class, object UID or resource sets the sticky error flag, logs one
// "WARNING: " line (rate-limited per source address) and yields a neutral value (0, empty,
// null); after that every read yields neutral values and no data is left unread. Strings read
// are cleaned of control bytes (RemoteText). Callers check hasError() and drop the data.
// Writer misuse (overflowing the capacity, unregistered objects, unnamed resources, strings of
// 1024 bytes or more) is a fatal assertion.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/Vec3.h"
#include "net/NetAddress.h"

class QovBase;
class Node;
class RuntimeClass;

class Packet {
public:
  enum : uint32_t { MODE_SKIP1 = 0x1, MODE_SKIP2 = 0x2, MODE_DEBUG = 0x4 };
  static constexpr int DEFAULT_CAPACITY = 0x40000;
  static constexpr int BUFFERSIZE = 1024;  // strings are shorter than this
  static constexpr uint8_t STRING_KEY = 0x2E;

  // A negative capacity gives DEFAULT_CAPACITY.
  explicit Packet(uint32_t flags = MODE_SKIP1, int capacity = -1);
  virtual ~Packet();
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;

  void doBytes(void* data, int n);
  void doRawDWORD(uint32_t& v) { doBytes(&v, 4); }
  void doUInt(int32_t& v);
  void doUInt(uint32_t& v);
  void doInt(int32_t& v);
  void doFloat(float& v);
  void doVector3(Vec3& v);
  void doVector2(Vec3& v);
  void doDouble32(double& v);
  void doDouble16(double& v);
  void doBit(uint8_t& byte, int bit);
  void doBool(bool& b);
  void doUString(std::string& s, int maxLength = -1);
  void doAddress(NetAddress& a);
  // True when the pointer written or read is non-null.
  virtual bool doPointer2(QovBase*& p);
  void doResourcePointer2(QovBase*& r);
  void doClassID(RuntimeClass*& c);
  void doHeader();

  void rewindToRead();
  Packet* createSubPacket(int n);
  Packet* createJoined(Packet& other, int offset, int n);
  void append(Packet& other);
  void copyHeaderFrom(Packet& other);

  // Back to an empty packet in writing mode (a role's outgoing packet after its flush).
  void clear();
  // The transport filled the buffer with n received bytes: read them from the start.
  void setReceived(int n);

  // Bytes written while writing, `length` while reading.
  int getSize() const { return bWriting ? static_cast<int>(cursor - buffer) : length; }
  int getUnread() const { return bWriting ? 0 : static_cast<int>(buffer + length - cursor); }
  bool hasMoreData() const { return getUnread() > 0; }
  uint8_t* getBuffer() { return buffer; }
  const uint8_t* getBuffer() const { return buffer; }

  bool hasError() const { return bError; }
  const char* getErrorText() const { return errorText; }
  // Marks the received data as malformed (sticky): logs one WARNING line and consumes the rest.
  void fail(const char* reason);

  uint32_t flags;
  bool bWriting = true;
  Node* sourceNode = nullptr;
  NetAddress address;
  double time = 0.0;
  int32_t sequence = -1;
  bool continued = false;
  uint8_t* flagByte = nullptr;
  uint8_t bitMask = 0;
  int32_t bitIndex = 0;
  int32_t capacity;
  int32_t length;
  uint8_t* buffer = nullptr;
  uint8_t* cursor = nullptr;

private:
  // Room for n more bytes at the cursor: fatal while writing, fail() while reading.
  bool reserve(int n) {
    if (n >= 0 && n <= buffer + length - cursor) [[likely]]
      return true;
    reserveFailed();
    return false;
  }
  [[gnu::cold]] void reserveFailed();
  // One- and two-byte varints inline; longer ones, the end of the data and malformed input
  // go through readVarintSlow, which starts again at the same cursor.
  bool readVarint(uint32_t& value, int firstBits);
  bool readVarintSlow(uint32_t& value, int firstBits);
  void writeVarint(uint32_t value, uint32_t firstFlags, int firstBits);
  void clearFlagState() { flagByte = nullptr; bitMask = 0; bitIndex = 0; }
  static uint16_t encodeHalf(float v);
  static float decodeHalf(uint16_t h);
  // One 16-bit float at `at`, in the packet's direction; the caller has checked the room.
  void transferHalf(float& v, uint8_t* at) const;

  bool bError = false;
  const char* errorText = "";
};

inline void Packet::doBytes(void* data, int n) {
  if (!reserve(n)) {
    if (n > 0) std::memset(data, 0, static_cast<size_t>(n));
    return;
  }
  if (n <= 0) return;
  if (bWriting)
    std::memcpy(cursor, data, static_cast<size_t>(n));
  else
    std::memcpy(data, cursor, static_cast<size_t>(n));
  cursor += n;
}

inline void Packet::writeVarint(uint32_t value, uint32_t firstFlags, int firstBits) {
  const uint32_t rest = value >> firstBits;
  if (rest == 0) [[likely]] {
    if (!reserve(1)) return;
    *cursor++ = static_cast<uint8_t>(value | firstFlags);
    return;
  }
  // rest has at most 26 bits: 1 to 4 more groups of 7.
  const int n = 2 + (rest >= 1u << 7) + (rest >= 1u << 14) + (rest >= 1u << 21);
  if (!reserve(n)) return;
  uint8_t* out = cursor;
  cursor += n;
  out[0] = static_cast<uint8_t>((value & ((1u << firstBits) - 1)) | firstFlags | 0x80);
  value = rest;
  for (int i = 1; i < n; ++i, value >>= 7)
    out[i] = static_cast<uint8_t>((value & 0x7F) | (i + 1 < n ? 0x80 : 0));
}

inline bool Packet::readVarint(uint32_t& value, int firstBits) {
  const uint8_t* in = cursor;
  const std::ptrdiff_t available = buffer + length - in;
  if (available >= 1 && (in[0] & 0x80) == 0) [[likely]] {
    value = in[0] & ((1u << firstBits) - 1);
    cursor += 1;
    return true;
  }
  if (available >= 2 && (in[1] & 0x80) == 0) {
    value = (in[0] & ((1u << firstBits) - 1)) | (static_cast<uint32_t>(in[1]) << firstBits);
    cursor += 2;
    return true;
  }
  return readVarintSlow(value, firstBits);
}

inline void Packet::doUInt(uint32_t& v) {
  if (bWriting)
    writeVarint(v, 0, 7);
  else
    readVarint(v, 7);
}

inline void Packet::doUInt(int32_t& v) {
  uint32_t u = static_cast<uint32_t>(v);
  doUInt(u);
  if (!bWriting) v = static_cast<int32_t>(u);
}

inline void Packet::doInt(int32_t& v) {
  if (bWriting) {
    const bool negative = v < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    writeVarint(magnitude, negative ? 0x40u : 0u, 6);
    return;
  }
  const bool negative = reserve(1) && (*cursor & 0x40) != 0;
  uint32_t magnitude = 0;
  readVarint(magnitude, 6);
  v = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

// Branch-free on the bit pattern. Positive floats order like their bit patterns, so the clamp
// to [3.1e-5, 130000] is an integer clamp; a NaN is left as it is, as a float compare would.
inline uint16_t Packet::encodeHalf(float v) {
  constexpr uint32_t HALF_MIN = std::bit_cast<uint32_t>(3.1e-5f);
  constexpr uint32_t HALF_MAX = std::bit_cast<uint32_t>(130000.0f);
  constexpr uint32_t INFINITY_BITS = 0x7F800000u;
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  uint32_t clamped = magnitude < HALF_MIN ? HALF_MIN : magnitude;
  clamped = clamped > HALF_MAX && magnitude <= INFINITY_BITS ? HALF_MAX : clamped;
  // Exponent (8 bits) and top 10 mantissa bits; rebias by 112 modulo 32.
  const uint32_t body = ((clamped >> 13) - (112u << 10)) & 0x7FFFu;
  const uint32_t half = ((bits >> 16) & 0x8000u) | body;
  return static_cast<uint16_t>(magnitude == 0 ? 0 : half);
}

inline float Packet::decodeHalf(uint16_t h) {
  const uint32_t sign = (h & 0x8000u) << 16;
  const uint32_t body = ((h & 0x7FFFu) + (112u << 10)) << 13;
  return std::bit_cast<float>(h == 0 ? 0u : sign | body);
}

inline void Packet::transferHalf(float& v, uint8_t* at) const {
  uint16_t half;
  if (bWriting) {
    half = encodeHalf(v);
    std::memcpy(at, &half, 2);
  } else {
    std::memcpy(&half, at, 2);
    v = decodeHalf(half);
  }
}

inline void Packet::doFloat(float& v) {
  if (!reserve(2)) {
    if (!bWriting) v = 0.0f;
    return;
  }
  transferHalf(v, cursor);
  cursor += 2;
}

// One check for the whole vector; near the end of the data each component goes on its own,
// so a cut vector reads as far as the data go.
inline void Packet::doVector3(Vec3& v) {
  uint8_t* at = cursor;
  if (buffer + length - at < 6) [[unlikely]] {
    doFloat(v.x);
    doFloat(v.y);
    doFloat(v.z);
    return;
  }
  transferHalf(v.x, at);
  transferHalf(v.y, at + 2);
  transferHalf(v.z, at + 4);
  cursor = at + 6;
}

inline void Packet::doVector2(Vec3& v) {
  uint8_t* at = cursor;
  if (buffer + length - at < 4) [[unlikely]] {
    doFloat(v.x);
    doFloat(v.y);
  } else {
    transferHalf(v.x, at);
    transferHalf(v.y, at + 2);
    cursor = at + 4;
  }
  v.z = 0.0f;
}

inline void Packet::doDouble32(double& v) {
  float single = static_cast<float>(v);
  if (bWriting) v = single;
  doBytes(&single, 4);
  if (!bWriting) v = single;
}

inline void Packet::doDouble16(double& v) {
  float single = static_cast<float>(v);
  if (bWriting) v = single;
  doFloat(single);
  if (!bWriting) v = single;
}

inline void Packet::doBit(uint8_t& byte, int bit) {
  const uint8_t callerBit = static_cast<uint8_t>(1u << (bit & 7));
  if (!bWriting && bError) [[unlikely]] {
    byte &= static_cast<uint8_t>(~callerBit);
    return;
  }
  bitMask = static_cast<uint8_t>(bitMask << 1);
  bitIndex++;
  if (bitMask == 0) {
    if (!reserve(1)) {
      byte &= static_cast<uint8_t>(~callerBit);
      return;
    }
    flagByte = cursor++;
    if (bWriting) *flagByte = 0;
    bitMask = 1;
    bitIndex = 0;
  }
  if (bWriting) {
    if (byte & callerBit) *flagByte |= bitMask;
  } else {
    byte &= static_cast<uint8_t>(~callerBit);
    if (*flagByte & bitMask) byte |= callerBit;
  }
}

inline void Packet::doBool(bool& b) {
  uint8_t byte = bWriting && b ? 1 : 0;
  doBit(byte, 0);
  if (!bWriting) b = (byte & 1) != 0;
}
