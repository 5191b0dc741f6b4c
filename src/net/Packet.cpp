#include "net/Packet.h"

#include <bit>
#include <cmath>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/QovBase.h"
#include "engine/RuntimeClass.h"
#include "engine/RuntimeClassManager.h"
#include "graphics/ResourceManager.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

namespace {

constexpr float HALF_MIN = 3.1e-5f;
constexpr float HALF_MAX = 130000.0f;

uint16_t encodeHalf(float v) {
  if (v == 0.0f) return 0;
  float magnitude = std::fabs(v);
  if (magnitude < HALF_MIN)
    magnitude = HALF_MIN;
  else if (magnitude > HALF_MAX)
    magnitude = HALF_MAX;
  const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
  const uint32_t sign = std::signbit(v) ? 1u : 0u;
  const uint32_t exponent = (((bits >> 23) & 0xFFu) - 112u) & 31u;
  const uint32_t mantissa = (bits >> 13) & 0x3FFu;
  return static_cast<uint16_t>((sign << 15) | (exponent << 10) | mantissa);
}

float decodeHalf(uint16_t h) {
  if (h == 0) return 0.0f;
  const uint32_t sign = (h >> 15) & 1u;
  const uint32_t exponent = ((h >> 10) & 31u) + 112u;
  const uint32_t mantissa = h & 0x3FFu;
  return std::bit_cast<float>((sign << 31) | (exponent << 23) | (mantissa << 13));
}

ResourceManager* resourceManager() { return qov ? qov->resourceManager : nullptr; }

}  // namespace

Packet::Packet(uint32_t flags_, int capacity_) : flags(flags_) {
  capacity = capacity_ < 0 ? DEFAULT_CAPACITY : capacity_;
  length = capacity;
  if (capacity > 0) buffer = new uint8_t[static_cast<size_t>(capacity)];
  cursor = buffer;
}

Packet::~Packet() { delete[] buffer; }

bool Packet::reserveFailed(int n) {
  QOV_ASSERT_MSG(!bWriting, "Packet overflow.");
  fail("read past the end");
  return false;
}

void Packet::fail(const char* reason) {
  if (bWriting) return;
  if (!bError) {
    bError = true;
    errorText = reason;
    qovLog("Packet::fail", "WARNING: malformed data from %s: %s.", address.toString().c_str(),
           reason);
  }
  cursor = buffer + length;
  clearFlagState();
}

void Packet::writeVarint(uint32_t value, uint32_t firstFlags, int firstBits) {
  uint8_t bytes[5];
  int n = 0;
  bytes[0] = static_cast<uint8_t>((value & ((1u << firstBits) - 1)) | firstFlags);
  value >>= firstBits;
  while (value != 0) {
    bytes[n++] |= 0x80;
    bytes[n] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  }
  doBytes(bytes, n + 1);
}

// Reads the groups of a varint whose first byte carries firstBits bits; the value must fit in
// 31 bits and take at most 5 bytes.
bool Packet::readVarint(uint32_t& value, int firstBits) {
  value = 0;
  uint64_t accumulated = 0;
  int shift = 0;
  for (int i = 0; i < 5; ++i) {
    if (!reserve(1)) return false;
    const uint8_t b = *cursor++;
    const int bits = i == 0 ? firstBits : 7;
    accumulated |= static_cast<uint64_t>(b & ((1u << bits) - 1)) << shift;
    shift += bits;
    if ((b & 0x80) == 0) {
      if (accumulated > 0x7FFFFFFFu) {
        fail("varint out of range");
        return false;
      }
      value = static_cast<uint32_t>(accumulated);
      return true;
    }
  }
  fail("overlong varint");
  return false;
}

void Packet::doUInt(uint32_t& v) {
  if (bWriting) {
    writeVarint(v, 0, 7);
    return;
  }
  readVarint(v, 7);
}

void Packet::doUInt(int32_t& v) {
  uint32_t u = static_cast<uint32_t>(v);
  doUInt(u);
  if (!bWriting) v = static_cast<int32_t>(u);
}

void Packet::doInt(int32_t& v) {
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

void Packet::doFloat(float& v) {
  uint16_t half = bWriting ? encodeHalf(v) : 0;
  doBytes(&half, 2);
  if (!bWriting) v = decodeHalf(half);
}

void Packet::doVector3(Vec3& v) {
  doFloat(v.x);
  doFloat(v.y);
  doFloat(v.z);
}

void Packet::doVector2(Vec3& v) {
  doFloat(v.x);
  doFloat(v.y);
  v.z = 0.0f;
}

void Packet::doDouble32(double& v) {
  float single = static_cast<float>(v);
  if (bWriting) v = single;
  doBytes(&single, 4);
  if (!bWriting) v = single;
}

void Packet::doDouble16(double& v) {
  float single = static_cast<float>(v);
  if (bWriting) v = single;
  doFloat(single);
  if (!bWriting) v = single;
}

void Packet::doBit(uint8_t& byte, int bit) {
  const uint8_t callerBit = static_cast<uint8_t>(1u << (bit & 7));
  if (!bWriting && bError) {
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

void Packet::doBool(bool& b) {
  uint8_t byte = bWriting && b ? 1 : 0;
  doBit(byte, 0);
  if (!bWriting) b = (byte & 1) != 0;
}

void Packet::doUString(std::string& s, int maxLength) {
  if (bWriting) {
    int32_t length = static_cast<int32_t>(s.size());
    QOV_ASSERT(length<BUFFERSIZE);
    doUInt(length);
    if (!reserve(length)) return;
    for (int32_t i = 0; i < length; ++i) cursor[i] = static_cast<uint8_t>(s[i]) ^ STRING_KEY;
    cursor += length;
    return;
  }
  int32_t length = 0;
  doUInt(length);
  s.clear();
  if (length >= BUFFERSIZE) return fail("string too long");
  if (maxLength >= 0 && length > maxLength) return fail("string longer than allowed");
  if (!reserve(length)) return;
  int32_t kept = 0;
  while (kept < length && (cursor[kept] ^ STRING_KEY) != 0) kept++;
  s.resize(static_cast<size_t>(kept));
  for (int32_t i = 0; i < kept; ++i) s[i] = static_cast<char>(cursor[i] ^ STRING_KEY);
  cursor += length;
}

void Packet::doAddress(NetAddress& a) {
  uint32_t ip = a.getIP();
  uint16_t port = a.getPort();
  doBytes(&ip, 4);
  doBytes(&port, 2);
  if (!bWriting) a = NetAddress(ip, port);
}

bool Packet::doPointer2(QovBase*& p) {
  if (bWriting) {
    int32_t objectUID = p ? p->objectUID : 0;
    QOV_ASSERT(objectUID>=0);
    doUInt(objectUID);
    return p != nullptr;
  }
  int32_t uid = 0;
  doUInt(uid);
  p = nullptr;
  if (uid == 0) return false;
  NetRole* role = QovNetwork::getActiveRole();
  p = role ? role->findObject(uid) : nullptr;
  if (!p) fail("unknown object ID");
  return p != nullptr;
}

void Packet::doResourcePointer2(QovBase*& r) {
  ResourceManager* manager = resourceManager();
  if (bWriting) {
    std::string s = r && manager ? manager->findName(r) : std::string();
    if (r) QOV_ASSERT(s!="");
    doUString(s);
    return;
  }
  std::string name;
  doUString(name);
  r = nullptr;
  if (name.empty()) return;
  r = manager ? manager->find(name, false) : nullptr;
  if (!r) fail("unknown resource name");
}

void Packet::doClassID(RuntimeClass*& c) {
  RuntimeClassManager* manager = RuntimeClassManager::getInstance();
  RuntimeClass** _class = &c;
  if (bWriting) QOV_ASSERT_MSG(*_class!=NULL, "Assertion failed.");
  if (flags & MODE_DEBUG) {
    uint32_t hash = bWriting ? c->hash : 0;
    doRawDWORD(hash);
    if (bWriting) return;
    c = manager->findByHash(hash);
  } else {
    int32_t id = bWriting ? c->classID : 0;
    doUInt(id);
    if (bWriting) return;
    c = bError ? nullptr : manager->findByID(id);
  }
  if (!c && !bError) fail("unknown class");
}

void Packet::doHeader() {
  doUInt(sequence);
  doBool(continued);
}

void Packet::rewindToRead() {
  QOV_ASSERT(bWriting);
  length = static_cast<int32_t>(cursor - buffer);
  cursor = buffer;
  clearFlagState();
  bWriting = false;
}

Packet* Packet::createSubPacket(int n) {
  if (bWriting) QOV_ASSERT(n >= 0 && n <= capacity - (cursor - buffer));
  const bool ok = reserve(n);
  const int size = ok ? n : 0;
  Packet* sub = new Packet(flags, size);
  if (size > 0) std::memcpy(sub->buffer, cursor, static_cast<size_t>(size));
  cursor += size;
  sub->copyHeaderFrom(*this);
  sub->length = size;
  return sub;
}

Packet* Packet::createJoined(Packet& other, int offset, int n) {
  QOV_ASSERT(offset >= 0 && n >= 0 && offset <= other.capacity - n);
  const int size = getSize();
  Packet* joined = new Packet(flags, size + n);
  if (size > 0) std::memcpy(joined->buffer, buffer, static_cast<size_t>(size));
  if (n > 0) std::memcpy(joined->buffer + size, other.buffer + offset, static_cast<size_t>(n));
  joined->cursor = joined->buffer + size + n;
  joined->copyHeaderFrom(*this);
  return joined;
}

void Packet::append(Packet& other) {
  if (getSize() == 0) {
    copyHeaderFrom(other);
    bWriting = true;
    length = capacity;
    cursor = buffer;
  }
  const int size = other.getSize();
  QOV_ASSERT(bWriting);
  doBytes(other.buffer, size);
}

void Packet::copyHeaderFrom(Packet& other) {
  bWriting = other.bWriting;
  sourceNode = other.sourceNode;
  address = other.address;
  sequence = other.sequence;
  time = other.time;
  continued = other.continued;
}

void Packet::clear() {
  bWriting = true;
  length = capacity;
  cursor = buffer;
  clearFlagState();
  bError = false;
  errorText = "";
}

void Packet::setReceived(int n) {
  QOV_ASSERT(n >= 0 && n <= capacity);
  bWriting = false;
  length = n;
  cursor = buffer;
  clearFlagState();
  bError = false;
  errorText = "";
}
