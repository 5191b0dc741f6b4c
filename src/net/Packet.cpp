/*
 * Moves values between memory and a byte buffer at a single cursor, in the direction set by
 * bWriting, with the same call on both sides. Writing advances the cursor up to capacity;
 * rewindToRead or setReceived then fixes length as the end of the data and starts again at the
 * front. The reads here go through reserve or the varint readers, and a failure ends in fail,
 * which keeps the first reason and moves the cursor to the end. Pointers, resources and classes
 * travel as identifiers and are looked up again on reading, so both sides must make the same calls
 * in the same order.
 */
#include "net/Packet.h"

#include <bit>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/QovBase.h"
#include "engine/RuntimeClass.h"
#include "engine/RuntimeClassManager.h"
#include "graphics/ResourceManager.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/RemoteText.h"

// Multi-byte values are copied straight from memory by doBytes, so the host's byte order has to be
// the wire order.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

namespace {

ResourceManager* resourceManager() { return qov ? qov->resourceManager : nullptr; }

}  // namespace

// The packet starts in writing mode, where length is the limit that reserve checks, hence length
// equals capacity. A capacity of 0 allocates nothing and leaves buffer and cursor null.
Packet::Packet(uint32_t flags_, int capacity_) : flags(flags_) {
  capacity = capacity_ < 0 ? DEFAULT_CAPACITY : capacity_;
  length = capacity;
  if (capacity > 0) buffer = new uint8_t[static_cast<size_t>(capacity)];
  cursor = buffer;
}

Packet::~Packet() { delete[] buffer; }

void Packet::reserveFailed() {
  QOV_ASSERT_MSG(!bWriting, "Packet overflow.");
  fail("read past the end");
}

// Only the first failure sets the text and may log; later ones just repeat the move to the end.
// The text is kept even when the rate limit suppresses the log line. While writing the call does
// nothing.
void Packet::fail(const char* reason) {
  if (bWriting) return;
  if (!bError) {
    bError = true;
    errorText = reason;
    if (QovNetwork::admitWarning(address))
      qovLog("Packet::fail", "WARNING: malformed data from %s: %s.", address.toString().c_str(),
           reason);
  }
  // With nothing left unread, every later reserve of one byte or more fails too, which keeps the
  // error state consistent.
  cursor = buffer + length;
  clearFlagState();
}

// Reads the groups of a varint whose first byte carries firstBits bits; the value must fit in
// 31 bits and take at most 5 bytes.
bool Packet::readVarintSlow(uint32_t& value, int firstBits) {
  // Set before any check, so each failing return leaves the caller with 0.
  value = 0;
  const int available = static_cast<int>(buffer + length - cursor);
  // Five groups can carry 35 bits; 64 bits keep the excess, so the range test below sees it
  // instead of a wrapped value.
  uint64_t accumulated = 0;
  int shift = 0;
  for (int i = 0; i < 5; ++i) {
    if (i >= available) {
      reserveFailed();
      return false;
    }
    const uint8_t b = cursor[i];
    // The first byte may give up bits to flags, so later groups shift by firstBits, then 7 more
    // each. With firstBits 7, bytes 80 80 01 give 1 << 14 = 16384; with firstBits 6 the same bytes
    // give 1 << 13 = 8192.
    const int bits = i == 0 ? firstBits : 7;
    accumulated |= static_cast<uint64_t>(b & ((1u << bits) - 1)) << shift;
    shift += bits;
    if ((b & 0x80) == 0) {
      cursor += i + 1;
      if (accumulated > 0x7FFFFFFFu) {
        fail("varint out of range");
        return false;
      }
      value = static_cast<uint32_t>(accumulated);
      return true;
    }
  }
  cursor += 5;
  fail("overlong varint");
  return false;
}

void Packet::doUString(std::string& s, int maxLength) {
  if (bWriting) {
    int32_t length = static_cast<int32_t>(s.size());
    // The local length hides the packet's member of that name here and in the reading half;
    // reserve still tests against the member.
    QOV_ASSERT(length<BUFFERSIZE);
    doUInt(length);
    if (!reserve(length)) return;
    const char* in = s.data();
    uint8_t* out = cursor;
    for (int32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(in[i]) ^ STRING_KEY;
    cursor += length;
    return;
  }
  int32_t length = 0;
  doUInt(length);
  s.clear();
  // The length is checked before any byte is touched, and s is already empty, so a refused string
  // reads as empty. A negative maxLength leaves only the BUFFERSIZE limit.
  if (length >= BUFFERSIZE) return fail("string too long");
  if (maxLength >= 0 && length > maxLength) return fail("string longer than allowed");
  if (!reserve(length)) return;
  // The text ends at the first zero byte; the whole stored length is consumed.
  const uint8_t* in = cursor;
  // A zero byte XOR the key is the key itself, so the terminator is found without decoding. Stored
  // bytes 6F 2E 6C give "A", and the cursor still moves by 3.
  int32_t kept = 0;
  while (kept < length && in[kept] != STRING_KEY) kept++;
  s.resize(static_cast<size_t>(kept));
  char* out = s.data();
  for (int32_t i = 0; i < kept; ++i) out[i] = static_cast<char>(in[i] ^ STRING_KEY);
  cursor += length;
  RemoteText::clean(s);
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
  // A failed read also arrives here as 0, so an earlier error gives null without a second failure.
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
  // An empty name is either a written null or a string that failed to read; both give null.
  if (name.empty()) return;
  r = manager ? manager->find(name, false) : nullptr;
  if (!r) fail("unknown resource name");
}

// Writer and reader must agree on MODE_DEBUG, since nothing in the data tells which of the two
// forms was used.
void Packet::doClassID(RuntimeClass*& c) {
  RuntimeClass** _class = &c;
  if (bWriting) {
    QOV_ASSERT_MSG(*_class!=NULL, "Assertion failed.");
    if (flags & MODE_DEBUG) {
      uint32_t hash = c->hash;
      doRawDWORD(hash);
    } else {
      int32_t id = c->classID;
      doUInt(id);
    }
    return;
  }
  const RuntimeClassManager* manager = RuntimeClassManager::getInstance();
  if (flags & MODE_DEBUG) {
    uint32_t hash = 0;
    doRawDWORD(hash);
    // After a failed read the hash is 0; testing bError keeps that neutral value from being looked
    // up as a real class. The ID branch does the same.
    c = bError ? nullptr : manager->findByHash(hash);
  } else {
    int32_t id = 0;
    doUInt(id);
    c = bError ? nullptr : manager->findByID(id);
  }
  if (!c && !bError) fail("unknown class");
}

// sequence must be set to 0 or more before writing: the initial -1 would go out as 0xFFFFFFFF,
// which the reader refuses as out of range.
void Packet::doHeader() {
  doUInt(sequence);
  doBool(continued);
}

void Packet::rewindToRead() {
  QOV_ASSERT(bWriting);
  // Taken before the cursor goes back, since the cursor is the only record of how much was
  // written.
  length = static_cast<int32_t>(cursor - buffer);
  cursor = buffer;
  // Otherwise the first doBit would go on in the last written flag byte instead of taking a new
  // one from the data.
  clearFlagState();
  bWriting = false;
}

// When reading, too large an n fails this packet and returns an empty sub-packet, never null. The
// caller owns the result.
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

// Neither source packet's cursor moves. The range is checked against other's capacity, not its
// length. The caller owns the result.
Packet* Packet::createJoined(Packet& other, int offset, int n) {
  QOV_ASSERT(offset >= 0 && n >= 0 && offset <= other.capacity - n);
  const int size = getSize();
  Packet* joined = new Packet(flags, size + n);
  if (size > 0) std::memcpy(joined->buffer, buffer, static_cast<size_t>(size));
  if (n > 0) std::memcpy(joined->buffer + size, other.buffer + offset, static_cast<size_t>(n));
  // Placed at the end so that getSize is size + n if the copied header says writing.
  joined->cursor = joined->buffer + size + n;
  joined->copyHeaderFrom(*this);
  return joined;
}

void Packet::append(Packet& other) {
  if (getSize() == 0) {
    copyHeaderFrom(other);
    // copyHeaderFrom has just taken over other's direction, which may be reading; the packet must
    // be writing for the append below.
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

// The header fields (address, sequence, time, continued, sourceNode) keep their old values, as
// they do in setReceived.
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
