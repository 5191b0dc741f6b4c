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
// "WARNING: " line and yields a neutral value (0, empty, null); after that every read yields
// neutral values and no data is left unread. Callers check hasError() and drop the data.
// Writer misuse (overflowing the capacity, unregistered objects, unnamed resources, strings of
// 1024 bytes or more) is a fatal assertion.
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
    if (n >= 0 && n <= buffer + length - cursor) return true;
    return reserveFailed(n);
  }
  bool reserveFailed(int n);
  bool readVarint(uint32_t& value, int firstBits);
  void writeVarint(uint32_t value, uint32_t firstFlags, int firstBits);
  void clearFlagState() { flagByte = nullptr; bitMask = 0; bitIndex = 0; }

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
