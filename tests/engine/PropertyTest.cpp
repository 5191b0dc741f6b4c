/*
 * Exercises properties, which tie a name and flags to a variable through a pointer so that its
 * value can be printed, parsed from text or carried by a Packet. The same doValue() call writes or
 * reads depending on the packet's state, and rewindToRead() turns a written packet into one to
 * read. A container handles its children in the order they were added, so writer and reader must
 * build the same list. Properties change the bound variables directly, which therefore have to
 * outlive them.
 */
#include <memory>

#include "engine/PropertyBYTE.h"
#include "engine/PropertyBool.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyDWORD.h"
#include "engine/PropertyDouble.h"
#include "engine/PropertyFloat.h"
#include "engine/PropertyInt.h"
#include "engine/PropertyPointer.h"
#include "engine/PropertyUColor.h"
#include "engine/PropertyUString.h"
#include "support/NetFixture.h"

class PropertyTest : public NetFixture {};

namespace {

// One member of every kind, listed in a container.
struct Members {
  float f = 1.5f;
  float half = 2.5f;
  // 0.1 has no exact float form, so the trip through a packet visibly changes it; 0.25 and 2.5
  // survive even as half floats.
  double d = 0.1;
  double halfDouble = 0.25;
  // -300 and 300 do not fit in one byte, so each takes two bytes in the packet.
  int32_t i = -300;
  int32_t u = 300;
  bool b = true;
  uint8_t byte = 200;
  uint32_t word = 0xDEADBEEF;
  UColor color{0x80FF0000u};
  std::string text = "hello";

  // The caller owns the returned container. Its children point into this struct, so the struct
  // must outlive it, and the order of the add() calls is the order of the values in the packet.
  PropertyContainer* list() {
    auto* c = new PropertyContainer("m", 0);
    c->add(new PropertyFloat("f", 0, &f));
    c->add(new PropertyFloat("half", PROPERTY_HALF_FLOAT, &half));
    c->add(new PropertyDouble("d", 0, &d));
    c->add(new PropertyDouble("hd", PROPERTY_HALF_FLOAT, &halfDouble));
    c->add(new PropertyInt("i", 0, &i));
    c->add(new PropertyInt("u", PROPERTY_UNSIGNED, &u));
    c->add(new PropertyBool("b", 0, &b));
    c->add(new PropertyBYTE("byte", 0, &byte));
    c->add(new PropertyDWORD("word", 0, &word));
    c->add(new PropertyUColor("color", 0, &color));
    c->add(new PropertyUString("text", 0, &text));
    return c;
  }
};

}  // namespace

TEST_F(PropertyTest, PropertyTextForms) {
  float f = 1.5f, two = 2.0f;
  double eighth = 0.125, tiny = 1e-10;
  int32_t i = -7;
  uint8_t byte = 5;
  uint32_t word = 0xAB;
  bool flag = true;
  std::string s = "text";
  EXPECT_EQ(PropertyFloat("f", 0, &f).toString(), "1.5");
  // A whole number keeps one decimal.
  EXPECT_EQ(PropertyFloat("f", 0, &two).toString(), "2.0");
  EXPECT_EQ(PropertyDouble("d", 0, &eighth).toString(), "0.125");
  // Small values are not written with an exponent; 1e-10 vanishes in the decimals printed.
  EXPECT_EQ(PropertyDouble("d", 0, &tiny).toString(), "0.0");
  EXPECT_EQ(PropertyInt("i", 0, &i).toDebugString(), "i:-7");
  EXPECT_EQ(PropertyBYTE("b", 0, &byte).toString(), "5");
  // Eight lower-case hex digits, padded with zeros and without a prefix.
  EXPECT_EQ(PropertyDWORD("w", 0, &word).toString(), "000000ab");
  EXPECT_EQ(PropertyUString("s", 0, &s).toString(), "text");

  PropertyBool boolean("flag", 0, &flag);
  // The plain text of a bool is a single control character, 0x0e for true and 0x0d for false; only
  // the debug text uses words.
  EXPECT_EQ(boolean.toString(), std::string(1, '\x0e'));
  EXPECT_EQ(boolean.toDebugString(), "flag:true");
  // Text does not change a bool: the flag stays true.
  boolean.fromString("false");
  EXPECT_TRUE(flag);
  flag = false;
  EXPECT_EQ(boolean.toString(), std::string(1, '\x0d'));
  EXPECT_EQ(boolean.toDebugString(), "flag:false");

  PropertyContainer empty("name", 0);
  EXPECT_EQ(empty.toString(), "(empty)");
  EXPECT_EQ(empty.toDebugString(), "name()");
  double y = 2.5;
  float x = 1.0f;
  PropertyContainer pos("pos", 0);
  pos.add(new PropertyFloat("x", 0, &x));
  pos.add(new PropertyDouble("y", 0, &y));
  // The plain text of a filled container hides its children; the debug text lists them by name.
  EXPECT_EQ(pos.toString(), "...");
  EXPECT_EQ(pos.toDebugString(), "pos(x:1.0,y:2.5)");
}

TEST_F(PropertyTest, PropertyFromTextStoresOnlyWhatScans) {
  uint8_t byte = 1;
  PropertyBYTE b("b", 0, &byte);
  // The number scans, then only its low byte is stored: 300 - 256 = 44.
  b.fromString("300");
  EXPECT_EQ(byte, 44);
  // Text that does not scan leaves the earlier value in place.
  b.fromString("junk");
  EXPECT_EQ(byte, 44);
  int32_t i = 3;
  PropertyInt pi("i", 0, &i);
  pi.fromString("-12");
  EXPECT_EQ(i, -12);
  pi.fromString("x");
  EXPECT_EQ(i, -12);
  uint32_t w = 0;
  PropertyDWORD pw("w", 0, &w);
  // Read as hex without a prefix, matching what toString() prints.
  pw.fromString("ff00ff00");
  EXPECT_EQ(w, 0xFF00FF00u);
  double d = 0;
  PropertyDouble pd("d", 0, &d);
  pd.fromString("2.75");
  EXPECT_EQ(d, 2.75);
  std::string s;
  PropertyUString ps("s", 0, &s);
  ps.fromString("whole text 1");
  EXPECT_EQ(s, "whole text 1");
}

TEST_F(PropertyTest, EveryKindRoundTripsThroughAPacket) {
  Members out;
  std::unique_ptr<PropertyContainer> writer(out.list());
  Packet p;
  writer->doValue(p);
  // A double travels as a float, and writing also stores the narrowed value back, so both sides
  // end up with the same number.
  EXPECT_EQ(out.d, static_cast<double>(0.1f));  // the writer holds the carried float
  p.rewindToRead();

  Members in;
  // Start from values that differ from the sent ones, so a member that was not read shows up.
  in.f = in.half = 0;
  in.d = in.halfDouble = 0;
  in.i = in.u = 0;
  in.b = false;
  in.byte = 0;
  in.word = 0;
  in.color = UColor(0u);
  in.text.clear();
  std::unique_ptr<PropertyContainer> reader(in.list());
  reader->doValue(p);
  EXPECT_FALSE(p.hasError());
  // The reader took exactly the bytes the writer produced; a mismatch in any child's size would
  // leave some over or run short.
  EXPECT_EQ(p.getUnread(), 0);
  EXPECT_EQ(in.f, 1.5f);
  EXPECT_EQ(in.half, 2.5f);
  EXPECT_EQ(in.d, static_cast<double>(0.1f));
  EXPECT_EQ(in.halfDouble, 0.25);
  EXPECT_EQ(in.i, -300);
  EXPECT_EQ(in.u, 300);
  EXPECT_TRUE(in.b);
  EXPECT_EQ(in.byte, 200);
  EXPECT_EQ(in.word, 0xDEADBEEFu);
  EXPECT_EQ(in.color.argb, 0x80FF0000u);
  EXPECT_EQ(in.text, "hello");
  // 4 + 2 + 4 + 2 + 2 (-300) + 2 (300) + 1 flag byte + 1 + 4 + 4 + 6
  EXPECT_EQ(p.length, 32);
}

TEST_F(PropertyTest, ContainersSkipFlaggedChildren) {
  // Each member has its own value, so the bytes in the packet tell which children were written.
  int32_t skip1 = 1, skip2 = 2, writeOnly = 3, readOnly = 4, plain = 5;
  auto build = [&]() {
    auto* c = new PropertyContainer("c", 0);
    c->add(new PropertyInt("skip1", PROPERTY_MODE1_SKIP, &skip1));
    c->add(new PropertyInt("skip2", PROPERTY_MODE2_SKIP, &skip2));
    c->add(new PropertyInt("writeOnly", PROPERTY_WRITE_ONLY, &writeOnly));
    c->add(new PropertyInt("readOnly", PROPERTY_READ_ONLY, &readOnly));
    c->add(new PropertyInt("plain", 0, &plain));
    return std::unique_ptr<PropertyContainer>(c);
  };
  for (uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    Packet p(mode, 64);
    build()->doValue(p);
    // Small ints take one byte each: 3 is writeOnly and 5 is plain.
    EXPECT_EQ(contentOf(p), (Bytes{3, 5}));  // skip flags apply whatever the packet's mode

    // Two bytes for the two children that read: readOnly comes first in the list and takes 7, then
    // plain takes 8.
    std::unique_ptr<Packet> r(readerOf({7, 8}, mode));
    skip1 = skip2 = writeOnly = readOnly = plain = 0;
    build()->doValue(*r);
    EXPECT_EQ(readOnly, 7);
    EXPECT_EQ(plain, 8);
    EXPECT_EQ(skip1 + skip2 + writeOnly, 0);
    // Restores the values for the next mode's write, since the bound variables are shared by every
    // pass.
    skip1 = 1, skip2 = 2, writeOnly = 3, readOnly = 4, plain = 5;
  }

  // Property::netSerialize does nothing when the packet's mode shares a skip bit.
  PropertyContainer outer("outer", PROPERTY_MODE1_SKIP);
  // Mode 1 matches the flag of the container itself, which netSerialize() checks, whereas
  // doValue() above applied the children's flags in all three modes.
  Packet mode1(1, 16);
  outer.netSerialize(mode1);
  EXPECT_EQ(mode1.getSize(), 0);
}

TEST_F(PropertyTest, PointerPropertiesCarryObjectsAndResources) {
  QovBase* target = registered(12);
  QovBase sprite;
  qov->resourceManager->addResource("rock:1", &sprite);
  QovBase* objectMember = target;
  QovBase* resourceMember = &sprite;
  Packet p;
  // The temporary property binds the local pointer just for this call; the reader below must use
  // the same flags in the same order.
  PropertyPointer(std::string("o"), 0, &objectMember, &QovBase::classRecord).doValue(p);
  PropertyPointer(std::string("r"), PROPERTY_RESOURCE, &resourceMember, nullptr).doValue(p);
  p.rewindToRead();
  QovBase* objectRead = nullptr;
  QovBase* resourceRead = nullptr;
  PropertyPointer(std::string("o"), 0, &objectRead, &QovBase::classRecord).doValue(p);
  PropertyPointer(std::string("r"), PROPERTY_RESOURCE, &resourceRead, nullptr).doValue(p);
  EXPECT_EQ(objectRead, target);
  EXPECT_EQ(resourceRead, &sprite);

  // A received object of the wrong class is refused.
  QovBase* wrong = nullptr;
  Packet q;
  // Written without a property, so the class is checked only on reading, against the record passed
  // to the reading property.
  q.doPointer2(target);
  q.rewindToRead();
  PropertyPointer(std::string("p"), 0, &wrong, &PropertyInt::classRecord).doValue(q);
  EXPECT_EQ(wrong, nullptr);
  // The refusal marks the packet as failed and leaves the member null; it does not throw.
  EXPECT_TRUE(q.hasError());
}

TEST_F(PropertyTest, PointerPropertiesTakeResourceNamesButNeverRawAddresses) {
  QovBase sprite;
  qov->resourceManager->addResource("rock:1", &sprite);
  QovBase* member = nullptr;
  PropertyPointer pointer(std::string("skin"), PROPERTY_RESOURCE, &member, nullptr);
  EXPECT_EQ(pointer.toString(), "NULL");
  EXPECT_EQ(pointer.toDebugString(), "NULL");
  pointer.fromString("rock:1");
  EXPECT_EQ(member, &sprite);
  EXPECT_EQ(pointer.toString(), "rock:1");

  // The same kind of hex text that toString() gives for an object without a resource name, here
  // used as input.
  const std::string address = stringFormat("%lx", static_cast<unsigned long>(
                                                      reinterpret_cast<uintptr_t>(&sprite)));
  for (const char* text : {"10000", "ffff", "unknown-name", address.c_str()}) {
    pointer.fromString(text);
    EXPECT_EQ(member, &sprite) << text;
  }
  EXPECT_NE(engine.logText().find("WARNING: refused the raw address '10000'"), std::string::npos);
  // Both "0" and "NULL" are accepted as the null pointer.
  pointer.fromString("0");
  EXPECT_EQ(member, nullptr);
  member = &sprite;
  pointer.fromString("NULL");
  EXPECT_EQ(member, nullptr);

  QovBase unnamed;
  member = &unnamed;
  // With no resource name to print, the text falls back to the address in at least eight hex
  // digits.
  EXPECT_EQ(pointer.toString(), stringFormat("%08lx", static_cast<unsigned long>(
                                                          reinterpret_cast<uintptr_t>(&unnamed))));
  QovBase* object = registered(33);
  PropertyPointer objectPointer(std::string("o"), 0, &object, nullptr);
  // Without PROPERTY_RESOURCE the debug text is the class name followed by the object's UID.
  EXPECT_EQ(objectPointer.toDebugString(), "QovBase33");
}

TEST_F(PropertyTest, RawPointersAreRefusedInModeTwoPackets) {
  QovBase* member = nullptr;
  PropertyPointer raw(std::string("raw"), PROPERTY_RAW_POINTER, &member, nullptr);
  Packet p(Packet::MODE_SKIP2, 16);
  // Here the refusal is a fatal error, unlike a received object of the wrong class, which only
  // marks the packet.
  EXPECT_THROW(raw.doValue(p), FatalError);
}
