/*
 * Pins down the byte format of Packet and how it behaves on bad input. One set of do... methods
 * serves both directions: they write while bWriting is set and read after rewindToRead or on a
 * packet made by readerOf, so a test often runs the same call twice. Fields carry no tags, which
 * means reads must follow the order of the writes. Misuse on the writing side raises FatalError,
 * whereas malformed received bytes set an error state that stays and turn later reads into neutral
 * values.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "support/NetFixture.h"

// Base for the tests whose fields are looked up on reading: objects by UID, resources by name and
// classes by ID. The plain PacketTest cases need no such tables.
class PacketLookupTest : public NetFixture {};

namespace {

// Writes through `op` into a fresh packet and returns the bytes.
Bytes written(const std::function<void(Packet&)>& op, uint32_t flags = Packet::MODE_SKIP1) {
  Packet p(flags, 4096);
  op(p);
  return contentOf(p);
}

// Writes with `op`, checks the bytes, then reads them back with `op` and checks that the
// reader consumed exactly those bytes without error.
void expectWire(const Bytes& expected, const std::function<void(Packet&)>& write,
                const std::function<void(Packet&)>& read) {
  // Comparing with literal bytes first matters: a round trip alone would still pass if writer and
  // reader changed the format in the same way.
  EXPECT_EQ(written(write), expected);
  std::unique_ptr<Packet> r(readerOf(expected));
  read(*r);
  EXPECT_FALSE(r->hasError());
  EXPECT_EQ(r->getUnread(), 0);
}

}  // namespace

TEST(PacketTest, UnsignedVarintsMatchTheWireVectors) {
  // Seven bits go into each byte, lowest group first, and 0x80 marks that more follow. 300 is 2 *
  // 128 + 44, so it becomes 0x2C | 0x80 = 0xAC, then 0x02. The largest value needs five bytes, the
  // last holding only bits 28 to 30.
  const std::pair<int32_t, Bytes> cases[] = {
      {0, {0x00}},         {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}},
      {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
  };
  for (const auto& [value, bytes] : cases) {
    SCOPED_TRACE(value);
    int32_t read = -7;
    // The methods take a non-const reference in both directions, so the writer gets a copy of the
    // constant table value.
    expectWire(bytes, [&](Packet& p) { int32_t v = value; p.doUInt(v); },
               [&](Packet& p) { p.doUInt(read); });
    EXPECT_EQ(read, value);
  }
}

TEST(PacketTest, SignedVarintsMatchTheWireVectors) {
  // The first byte gives up one bit to the sign, 0x40, and keeps six for the magnitude; later
  // bytes hold seven. -100 has magnitude 1 * 64 + 36, so it becomes 0x24 | 0x40 | 0x80 = 0xE4,
  // then 0x01. This is why 64 already takes two bytes here, while the unsigned form fits 127 in
  // one.
  const std::pair<int32_t, Bytes> cases[] = {
      {5, {0x05}},          {-5, {0x45}},        {63, {0x3F}},         {64, {0x80, 0x01}},
      {-64, {0xC0, 0x01}},  {100, {0xA4, 0x01}}, {-100, {0xE4, 0x01}}, {-1, {0x41}},
      {0, {0x00}},          {0x7FFFFFFF, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {-0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& [value, bytes] : cases) {
    SCOPED_TRACE(value);
    int32_t read = 99;
    expectWire(bytes, [&](Packet& p) { int32_t v = value; p.doInt(v); },
               [&](Packet& p) { p.doInt(read); });
    EXPECT_EQ(read, value);
  }
}

TEST(PacketTest, HalfFloatsClampTruncateAndReadBack) {
  struct Case {
    float value;
    Bytes bytes;
    float readBack;
  };
  // Exponent 31 is an ordinary exponent here, not infinity, so the range reaches 129984 (0x7FEF).
  // Non-zero values too small to hold become 0x0010 instead of 0, and both zeros become 0x0000.
  // Spare mantissa bits are cut: 3.72 lies closer to 3.720703125, yet is written as 3.71875.
  const Case cases[] = {
      {1.0f, {0x00, 0x3C}, 1.0f},
      {0.5f, {0x00, 0x38}, 0.5f},
      {-2.5f, {0x00, 0xC1}, -2.5f},
      {0.0f, {0x00, 0x00}, 0.0f},
      {-0.0f, {0x00, 0x00}, 0.0f},
      {130000.0f, {0xEF, 0x7F}, 129984.0f},
      {1e9f, {0xEF, 0x7F}, 129984.0f},
      {-1e9f, {0xEF, 0xFF}, -129984.0f},
      {1e-6f, {0x10, 0x00}, 3.0994415283203125e-5f},
      {1e-30f, {0x10, 0x00}, 3.0994415283203125e-5f},
      {3.72f, {0x70, 0x43}, 3.71875f},
      {0.1f, {0x66, 0x2E}, 0.0999755859375f},
      {-0.75f, {0x00, 0xBA}, -0.75f},
      {65535.0f, {0xFF, 0x7B}, 65504.0f},
      {1.0009765625f, {0x01, 0x3C}, 1.0009765625f},
      {1.00048828125f, {0x00, 0x3C}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    float writerSide = c.value;
    float read = 42.0f;
    expectWire(c.bytes, [&](Packet& p) { p.doFloat(writerSide); },
               [&](Packet& p) { p.doFloat(read); });
    // Writing must leave the caller's float untouched, unlike the double methods. The bits are
    // compared because -0.0f == 0.0f would hide a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(writerSide), std::bit_cast<uint32_t>(c.value));
    EXPECT_EQ(read, c.readBack);
  }
}

TEST(PacketTest, FixedWidthFieldsAndAddress) {
  uint32_t word = 0;
  // Fixed-width fields go out lowest byte first. The address below follows the same rule: four
  // bytes of IP, then port 7777 = 0x1E61 as 0x61, 0x1E.
  expectWire({0xFB, 0xFC, 0xFD, 0xFE}, [](Packet& p) { uint32_t v = 0xFEFDFCFB; p.doRawDWORD(v); },
             [&](Packet& p) { p.doRawDWORD(word); });
  EXPECT_EQ(word, 0xFEFDFCFBu);

  NetAddress read;
  expectWire({0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E},
             [](Packet& p) { NetAddress a(0xC0A80102u, 7777); p.doAddress(a); },
             [&](Packet& p) { p.doAddress(read); });
  EXPECT_EQ(read.toString(), "192.168.1.2:7777");
}

TEST(PacketTest, WritingRoundsTheCallersDoublesToFloatAndClearsAVector2sZ) {
  Packet p;
  double d32 = 0.1, d16 = 0.1;
  Vec3 v2(1.0f, 2.0f, 5.0f), v3(1.0f, -2.0f, 0.5f);
  p.doDouble32(d32);
  p.doDouble16(d16);
  p.doVector2(v2);
  p.doVector3(v3);
  EXPECT_EQ(d32, static_cast<double>(0.1f));
  EXPECT_EQ(d16, static_cast<double>(0.1f));  // the single value, not the 16-bit one
  EXPECT_EQ(v2.z, 0.0f);
  // A Vector2 stores only x and y, two bytes each; z takes no space and is therefore zeroed on
  // both sides. rv2 below starts with z = 9 to show that reading clears it too.
  EXPECT_EQ(p.getSize(), 4 + 2 + 4 + 6);

  p.rewindToRead();
  double r32 = 0, r16 = 0;
  Vec3 rv2(0, 0, 9.0f), rv3;
  p.doDouble32(r32);
  p.doDouble16(r16);
  p.doVector2(rv2);
  p.doVector3(rv3);
  EXPECT_EQ(r32, static_cast<double>(0.1f));
  EXPECT_EQ(r16, 0.0999755859375);
  EXPECT_EQ(rv2, Vec3(1.0f, 2.0f, 0.0f));
  EXPECT_EQ(rv3, Vec3(1.0f, -2.0f, 0.5f));
  EXPECT_FALSE(p.hasError());
}

TEST(PacketTest, PackedBitsShareFlagBytesPlacedAtTheFirstBit) {
  bool t = true, f = false;
  int32_t five = 5;
  // The first bool reserves a flag byte at the current position, and later bools fill its next
  // bits even after other data has been written. True, false, true give 0b101 = 0x05 in front,
  // followed by the integer 5, also 0x05.
  EXPECT_EQ(written([&](Packet& p) { p.doBool(t); p.doInt(five); p.doBool(f); p.doBool(t); }),
            (Bytes{0x05, 0x05}));

  // Nine bits: two flag bytes, the ninth bit is bit 0 of the second.
  Bytes nine = written([](Packet& p) {
    for (int i = 0; i < 9; ++i) { bool b = i % 2 == 0; p.doBool(b); }
  });
  // Bits 0, 2, 4 and 6 of the first byte are set, giving 0x55.
  EXPECT_EQ(nine, (Bytes{0x55, 0x01}));

  // doBit moves one chosen bit and leaves the caller's other bits alone.
  Packet p;
  uint8_t source = 0x04;
  p.doBit(source, 2);
  p.rewindToRead();
  uint8_t target = 0xF0;
  p.doBit(target, 2);
  EXPECT_EQ(target, 0xF4);

  // The reader has to keep the flag byte open across doInt: b and c come from bits 1 and 2 of the
  // byte fetched for a.
  std::unique_ptr<Packet> r(readerOf({0x05, 0x05}));
  bool a = false, b = true, c = false;
  int32_t n = 0;
  r->doBool(a);
  r->doInt(n);
  r->doBool(b);
  r->doBool(c);
  EXPECT_TRUE(a);
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);
}

TEST(PacketTest, HeaderIsSequenceThenContinuedBit) {
  Packet p;
  p.sequence = 300;
  p.continued = true;
  p.doHeader();
  // The sequence uses the unsigned form; the signed one would give 0x04 as the second byte. The
  // continued bit is bit 0 of a new flag byte.
  EXPECT_EQ(contentOf(p), (Bytes{0xAC, 0x02, 0x01}));
  std::unique_ptr<Packet> r(readerOf(contentOf(p)));
  r->doHeader();
  EXPECT_EQ(r->sequence, 300);
  EXPECT_TRUE(r->continued);
}

TEST(PacketTest, StringsAreScrambledAndBounded) {
  std::string abc = "abc";
  std::string read;
  // A length comes first, then each character XORed with 0x2E. The writer must not scramble the
  // caller's string in place, which the check on abc covers.
  expectWire({0x03, 'a' ^ 0x2E, 'b' ^ 0x2E, 'c' ^ 0x2E}, [&](Packet& p) { p.doUString(abc); },
             [&](Packet& p) { p.doUString(read); });
  EXPECT_EQ(abc, "abc");
  EXPECT_EQ(read, "abc");
  std::string empty;
  EXPECT_EQ(written([&](Packet& p) { p.doUString(empty); }), Bytes{0x00});

  // A zero byte cuts the text, but the whole stored length is consumed.
  std::string withZero("ab\0cd", 5);
  Packet p;
  p.doUString(withZero);
  int32_t after = 77;
  p.doInt(after);
  p.rewindToRead();
  p.doUString(read);
  p.doInt(after);
  EXPECT_EQ(read, "ab");
  EXPECT_EQ(after, 77);

  // 1023 characters is the longest string accepted; 1024 is fatal when written and an error when
  // read.
  std::string longest(1023, 'x');
  Packet big;
  big.doUString(longest);
  big.rewindToRead();
  big.doUString(read);
  EXPECT_EQ(read, longest);
  EXPECT_FALSE(big.hasError());
}

TEST(PacketTest, WriterMisuseIsFatal) {
  TestEngine engine;
  std::string tooLong(1024, 'x');
  Packet p;
  try {
    p.doUString(tooLong);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("length<BUFFERSIZE"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Packet::doUString"), std::string::npos);
  }
  // 1 << 20 needs three 7-bit groups, one byte more than this packet can hold.
  Packet small(Packet::MODE_SKIP1, 2);
  int32_t big = 1 << 20;
  EXPECT_THROW(small.doUInt(big), FatalError);
  // The first rewind is legal because the refused string left the packet in writing mode. The
  // second is fatal, as a packet can be turned round only while bWriting is set.
  p.rewindToRead();
  try {
    p.rewindToRead();
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("Statement: bWriting"), std::string::npos);
  }
}

TEST(PacketTest, RewindOfAFreshPacketReadsNothing) {
  Packet p;
  p.rewindToRead();
  EXPECT_FALSE(p.bWriting);
  EXPECT_EQ(p.length, 0);
  EXPECT_FALSE(p.hasMoreData());
}

// Malformed received data: the flag is sticky, the value neutral, the cursor stays inside.
TEST(PacketTest, ReaderFlagsMalformedDataAndYieldsNeutralValues) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(Packet&)> read;
  };
  // Each entry breaks one rule of the format. An unsigned varint may not run past five bytes or
  // set bit 31, which the 0x0F in the fifth byte does; in the signed form that byte starts at bit
  // 27, so 0x0F is still legal there and 0x1F is not. {0x80, 0x08} is the length 8 * 128 = 1024,
  // and 0x21 is 33, above the limit of 32 passed in. Targets start with non-neutral values, so a
  // reader that leaves them alone fails.
  const Case cases[] = {
      {"past the end", {0x80}, [](Packet& p) { int32_t v = 9; p.doUInt(v); EXPECT_EQ(v, 0); }},
      {"empty", {}, [](Packet& p) { float v = 9; p.doFloat(v); EXPECT_EQ(v, 0.0f); }},
      {"overlong", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       [](Packet& p) { int32_t v = 9; p.doUInt(v); EXPECT_EQ(v, 0); }},
      {"bit 31", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       [](Packet& p) { int32_t v = 9; p.doUInt(v); EXPECT_EQ(v, 0); }},
      {"signed too big", {0xBF, 0xFF, 0xFF, 0xFF, 0x1F},
       [](Packet& p) { int32_t v = 9; p.doInt(v); EXPECT_EQ(v, 0); }},
      {"string of 1024", {0x80, 0x08},
       [](Packet& p) { std::string s = "x"; p.doUString(s); EXPECT_EQ(s, ""); }},
      {"string past the end", {0x05, 0x4F},
       [](Packet& p) { std::string s = "x"; p.doUString(s); EXPECT_EQ(s, ""); }},
      {"string over maxLength", {0x21},
       [](Packet& p) { std::string s = "x"; p.doUString(s, 32); EXPECT_EQ(s, ""); }},
      {"flag byte past the end", {},
       [](Packet& p) { bool b = true; p.doBool(b); EXPECT_FALSE(b); }},
      {"address cut", {1, 2, 3},
       [](Packet& p) { NetAddress a(0x01020304, 5); p.doAddress(a); EXPECT_EQ(a.toString(), "0.0.0.0:0"); }},
      {"raw bytes", {1, 2},
       [](Packet& p) { uint32_t v = 7; p.doRawDWORD(v); EXPECT_EQ(v, 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Packet> r(readerOf(c.bytes));
    c.read(*r);
    EXPECT_TRUE(r->hasError());
    // This holds even where bytes remain, as in the last case with its two unread ones: an error
    // ends the packet for loops that run on hasMoreData.
    EXPECT_FALSE(r->hasMoreData());
    // Sticky: later reads yield neutral values too.
    int32_t later = 5;
    bool bit = true;
    r->doInt(later);
    r->doBool(bit);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(bit);
    EXPECT_TRUE(r->hasError());
  }
}

TEST(PacketTest, ErrorAfterOpenFlagByteKeepsBitsNeutral) {
  std::unique_ptr<Packet> r(readerOf({0xFF, 0x80}));
  bool first = false;
  r->doBool(first);
  EXPECT_TRUE(first);
  int32_t cut = 3;
  // 0x80 announces another byte, but the data end here, which puts the packet in the error state
  // while its flag byte is still open.
  r->doUInt(cut);
  ASSERT_TRUE(r->hasError());
  bool second = true;
  r->doBool(second);  // the open flag byte has this bit set, but the packet is bad
  EXPECT_FALSE(second);
}

TEST_F(PacketLookupTest, ObjectPointersTravelAsUIDs) {
  QovBase* a = registered(300);
  QovBase* none = nullptr;
  Packet p;
  EXPECT_TRUE(p.doPointer2(a));
  EXPECT_FALSE(p.doPointer2(none));
  // Null travels as UID 0, a valid value that raises no error. The return value tells whether the
  // pointer is non-null, in both directions.
  EXPECT_EQ(contentOf(p), (Bytes{0xAC, 0x02, 0x00}));
  p.rewindToRead();
  QovBase* readA = nullptr;
  QovBase* readNone = a;
  EXPECT_TRUE(p.doPointer2(readA));
  EXPECT_FALSE(p.doPointer2(readNone));
  EXPECT_EQ(readA, a);
  EXPECT_EQ(readNone, nullptr);
  EXPECT_FALSE(p.hasError());

  // 0x2A is UID 42, which no object has. The result is null as well, but here with the error set,
  // so a caller can tell it from a null that was sent.
  std::unique_ptr<Packet> unknown(readerOf({0x2A}));
  QovBase* x = a;
  EXPECT_FALSE(unknown->doPointer2(x));
  EXPECT_EQ(x, nullptr);
  EXPECT_TRUE(unknown->hasError());

  QovBase loose;  // not registered: objectUID -1
  QovBase* looseP = &loose;
  Packet w;
  try {
    w.doPointer2(looseP);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("objectUID>=0"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Packet::doPointer2"), std::string::npos);
  }
}

TEST_F(PacketLookupTest, ResourcePointersTravelByName) {
  QovBase sprite;
  QovBase unnamed;
  qov->resourceManager->addResource("ship:3", &sprite);
  QovBase* r = &sprite;
  QovBase* none = nullptr;
  Packet p;
  p.doResourcePointer2(r);
  p.doResourcePointer2(none);
  // The resource goes out as its name in the ordinary string form, length 6 first. Null is the
  // empty string, a single zero byte.
  Bytes expected{6};
  for (char ch : std::string("ship:3")) expected.push_back(static_cast<uint8_t>(ch ^ 0x2E));
  expected.push_back(0);
  EXPECT_EQ(contentOf(p), expected);
  p.rewindToRead();
  QovBase* read = nullptr;
  QovBase* readNone = &unnamed;
  p.doResourcePointer2(read);
  p.doResourcePointer2(readNone);
  EXPECT_EQ(read, &sprite);
  EXPECT_EQ(readNone, nullptr);

  std::string other = "nothing";
  Packet q;
  q.doUString(other);
  q.rewindToRead();
  QovBase* missing = &sprite;
  q.doResourcePointer2(missing);
  EXPECT_EQ(missing, nullptr);
  EXPECT_TRUE(q.hasError());

  // A resource without a name would be written as the empty string and arrive as null, so the
  // writer refuses it.
  QovBase* unnamedP = &unnamed;
  Packet w;
  try {
    w.doResourcePointer2(unnamedP);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("s!=\"\""), std::string::npos);
  }
}

TEST_F(PacketLookupTest, ClassIDsInCompactAndDebugForm) {
  RuntimeClassManager* manager = RuntimeClassManager::getInstance();
  RuntimeClass* cls = &QovBase::classRecord;
  ASSERT_GE(cls->classID, 0);

  Packet compact;
  compact.doClassID(cls);
  Packet expectedId;
  int32_t id = cls->classID;
  expectedId.doUInt(id);
  EXPECT_EQ(contentOf(compact), contentOf(expectedId));
  compact.rewindToRead();
  RuntimeClass* read = nullptr;
  compact.doClassID(read);
  EXPECT_EQ(read, cls);

  // Debug mode replaces the numeric ID with a four-byte hash of the class name, lowest byte first.
  // Reader and writer must carry the same flag, since nothing in the data tells the two forms
  // apart.
  Packet debug(Packet::MODE_SKIP1 | Packet::MODE_DEBUG);
  debug.doClassID(cls);
  const uint32_t hash = hashString("QovBase");
  EXPECT_EQ(contentOf(debug), (Bytes{uint8_t(hash), uint8_t(hash >> 8), uint8_t(hash >> 16),
                                     uint8_t(hash >> 24)}));
  debug.rewindToRead();
  read = nullptr;
  debug.doClassID(read);
  EXPECT_EQ(read, cls);

  // IDs index classArray, so its size is the smallest ID out of range.
  int32_t beyond = static_cast<int32_t>(manager->classArray.size());
  Packet bad;
  bad.doUInt(beyond);
  bad.rewindToRead();
  read = cls;
  bad.doClassID(read);
  EXPECT_EQ(read, nullptr);
  EXPECT_TRUE(bad.hasError());

  std::unique_ptr<Packet> badHash(readerOf({1, 2, 3, 4}, Packet::MODE_DEBUG));
  read = cls;
  badHash->doClassID(read);
  EXPECT_EQ(read, nullptr);
  EXPECT_TRUE(badHash->hasError());
}

TEST(PacketTest, SubPacketsTakeBytesAndHeaderFromTheReader) {
  Packet p(Packet::MODE_SKIP1 | Packet::MODE_DEBUG, 64);
  for (int i = 1; i <= 6; ++i) { int32_t v = i; p.doUInt(v); }
  p.rewindToRead();
  p.sequence = 12;
  p.address = NetAddress(0x7F000001, 5);
  int32_t first = 0;
  p.doUInt(first);
  // The reader has consumed the 1, so the sub-packet takes 2, 3 and 4 and the parent moves past
  // them, leaving 5 and 6. The caller owns the result.
  std::unique_ptr<Packet> sub(p.createSubPacket(3));
  EXPECT_EQ(contentOf(*sub), (Bytes{2, 3, 4}));
  EXPECT_FALSE(sub->bWriting);
  EXPECT_EQ(sub->flags, p.flags);
  EXPECT_EQ(sub->sequence, 12);
  EXPECT_EQ(sub->address, p.address);
  EXPECT_EQ(p.getUnread(), 2);

  // Only two bytes are left. The caller still gets a packet, an empty one, and the error is
  // recorded on the parent.
  std::unique_ptr<Packet> tooMuch(p.createSubPacket(100));
  EXPECT_EQ(tooMuch->getSize(), 0);
  EXPECT_TRUE(p.hasError());
}

TEST(PacketTest, JoinedAndAppendedPacketsConcatenateContent) {
  Packet header;
  header.sequence = 300;
  header.continued = true;
  header.doHeader();
  Packet body(Packet::MODE_SKIP1, 16);
  for (uint8_t b = 10; b < 16; ++b) body.doBytes(&b, 1);

  // The arguments 2 and 3 are offset and count within body, selecting 12, 13 and 14 behind the
  // three header bytes. The sequence comes from the header packet.
  std::unique_ptr<Packet> joined(header.createJoined(body, 2, 3));
  EXPECT_EQ(contentOf(*joined), (Bytes{0xAC, 0x02, 0x01, 12, 13, 14}));
  EXPECT_TRUE(joined->bWriting);
  EXPECT_EQ(joined->sequence, 300);

  // The capacity of 12 is exactly the six joined bytes plus the six of body. The packet starts in
  // reading mode to show that append switches it to writing, and it keeps the sequence of the
  // first packet appended.
  Packet whole(Packet::MODE_SKIP1, 12);
  whole.bWriting = false;
  whole.setReceived(0);
  whole.append(*joined);
  whole.append(body);
  EXPECT_TRUE(whole.bWriting);
  EXPECT_EQ(whole.sequence, 300);
  EXPECT_EQ(whole.getSize(), 12);
  EXPECT_EQ(contentOf(whole), (Bytes{0xAC, 0x02, 0x01, 12, 13, 14, 10, 11, 12, 13, 14, 15}));
}

TEST(PacketTest, ClearStartsAnEmptyWritingPacket) {
  Packet p(Packet::MODE_SKIP1, 8);
  bool b = true;
  p.doBool(b);
  p.rewindToRead();
  p.clear();
  EXPECT_TRUE(p.bWriting);
  EXPECT_EQ(p.getSize(), 0);
  // clear must also forget the open flag byte. Otherwise this bool would go into bit 1 of the old
  // one instead of starting a new byte with the value 1.
  p.doBool(b);
  EXPECT_EQ(contentOf(p), Bytes{1});
}

// Random and mutated packets through every reader operation: the reader must stay inside its
// buffer (checked by ASan), never end the program, and end bad data in the error state.
TEST_F(PacketLookupTest, FuzzedPacketsNeverLeaveTheBuffer) {
  QovBase* known = registered(7);
  QovBase sprite;
  qov->resourceManager->addResource("rock", &sprite);

  Packet valid;
  {
    int32_t u = 300, i = -5;
    float f = 1.5f;
    bool b = true;
    std::string s = "rock";
    NetAddress a(0x7F000001, 23006);
    QovBase* o = known;
    QovBase* r = &sprite;
    RuntimeClass* c = &QovBase::classRecord;
    valid.doUInt(u); valid.doInt(i); valid.doFloat(f); valid.doBool(b); valid.doUString(s, 8);
    valid.doAddress(a); valid.doPointer2(o); valid.doResourcePointer2(r); valid.doClassID(c);
    valid.doHeader();
  }
  const Bytes seed = contentOf(valid);

  // The constant seed repeats the same random numbers in each run, so a failing round can be
  // reproduced.
  std::mt19937 random(20240611u);
  int errors = 0;
  for (int round = 0; round < 4000; ++round) {
    Bytes bytes;
    // Even rounds use 0 to 39 random bytes. Odd rounds damage a valid packet one to four times by
    // flipping a bit, truncating or inserting a byte, which gets deeper into the formats than
    // noise does.
    if (round % 2 == 0) {
      bytes.resize(random() % 40);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    } else {
      bytes = seed;
      const int mutations = 1 + static_cast<int>(random() % 4);
      for (int m = 0; m < mutations; ++m) {
        switch (random() % 3) {
          case 0: bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
          case 1: bytes.resize(random() % (bytes.size() + 1)); break;
          default: bytes.insert(bytes.begin() + random() % (bytes.size() + 1), uint8_t(random()));
        }
        // Truncation can leave nothing, and a further bit flip would then compute random() % 0.
        // This break leaves the mutation loop, not the switch.
        if (bytes.empty()) break;
      }
    }
    // Every third round reads in debug mode, so doClassID meets both of its forms, with noise as
    // well as with damaged packets.
    std::unique_ptr<Packet> p(readerOf(bytes, round % 3 == 0 ? Packet::MODE_DEBUG : 1u));
    // Some reads consume nothing, such as a bool from an open flag byte or a sub-packet of size 0,
    // so the step cap bounds the round.
    for (int step = 0; step < 40 && !p->hasError(); ++step) {
      switch (random() % 12) {
        case 0: { int32_t v = -1; p->doUInt(v); EXPECT_GE(v, 0); break; }
        case 1: { int32_t v = 0; p->doInt(v); break; }
        case 2: { float v = std::nanf(""); p->doFloat(v); EXPECT_TRUE(std::isfinite(v)); break; }
        case 3: { bool v = false; p->doBool(v); break; }
        // The limit ranges from -1 to 38, so zero and negative limits are tried as well.
        case 4: { std::string v; p->doUString(v, static_cast<int>(random() % 40) - 1);
                  EXPECT_LT(v.size(), 1024u); break; }
        case 5: { NetAddress v; p->doAddress(v); break; }
        // v has no initial value, so doPointer2 has to assign it on failing reads too; the same
        // goes for the resource and class reads below.
        case 6: { QovBase* v; p->doPointer2(v); EXPECT_TRUE(v == nullptr || v == known); break; }
        case 7: { QovBase* v; p->doResourcePointer2(v); EXPECT_TRUE(v == nullptr || v == &sprite); break; }
        case 8: { RuntimeClass* v; p->doClassID(v); break; }
        case 9: p->doHeader(); break;
        case 10: { Vec3 v; p->doVector3(v); break; }
        default: { std::unique_ptr<Packet> sub(p->createSubPacket(static_cast<int>(random() % 8)));
                   EXPECT_LE(sub->getSize(), 8); break; }
      }
      EXPECT_GE(p->getUnread(), 0);
    }
    if (p->hasError()) {
      ++errors;
      EXPECT_FALSE(p->hasMoreData());
    }
  }
  // Without this floor the test could pass while the rounds hardly reached the error paths.
  EXPECT_GT(errors, 1000);  // the reader did meet malformed data
}
