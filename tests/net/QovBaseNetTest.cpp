/*
 * Pins down the bytes that base objects, their state and their links put into a packet, and what
 * reading them back gives. Most tests write into a Packet, compare its content, rewind it and read
 * it into a second object; hostile or damaged input is built by hand with readerOf. Child lists
 * hold only UIDs, so the children have to be registered before either direction works.
 */
#include <memory>

#include "engine/ObjectLink.h"
#include "engine/PropertyContainer.h"
#include "support/NetFixture.h"

class QovBaseNetTest : public NetFixture {};

TEST_F(QovBaseNetTest, ObjectStateTravelsThroughItsProperties) {
  QovBase source;
  source.state = 5;
  source.timeInState = 1.5;
  source.stateLeft = 9.0;  // flagged: never travels
  source.stateGoto = 4;
  Packet p;
  source.netSerialize(p);
  // state 5, timeInState 1.5 as a 16-bit float, then the flag byte: no children.
  EXPECT_EQ(contentOf(p), (Bytes{0x05, 0x00, 0x3E, 0x00}));
  p.rewindToRead();
  // Starts from defaults, so the zeros expected below for stateLeft and stateGoto show that
  // neither value was in the packet.
  QovBase copy;
  copy.netSerialize(p);
  EXPECT_EQ(copy.state, 5);
  EXPECT_EQ(copy.timeInState, 1.5);
  EXPECT_EQ(copy.stateLeft, 0.0);
  EXPECT_EQ(copy.stateGoto, 0);
  EXPECT_FALSE(p.hasError());

  std::unique_ptr<PropertyContainer> props(source.createProperties());
  EXPECT_EQ(props->name.substr(0, 9), "QovBase (");
  EXPECT_NE(props->toDebugString().find("StateBase(state:5,timeInState:1.5,stateLeft:9.0,stateGoto:4)"),
            std::string::npos);
}

TEST_F(QovBaseNetTest, ChildListsCarryRegisteredChildrenAndAreAppendedOnRead) {
  QovBase parent;
  QovBase* a = registered(20);
  QovBase* b = registered(21);
  QovBase* loose = new QovBase();  // never registered: skipped in mode-1 packets
  parent.appendChild(a);
  parent.appendChild(loose);
  parent.appendChild(b);
  Packet p;
  parent.netSerialize(p);
  EXPECT_EQ(contentOf(p), (Bytes{0x00, 0x00, 0x00, 0x01, 20, 21, 0x00}));
  // Reading finds the same two objects by UID, so they are taken out of parent before copy links
  // them as its own children.
  parent.removeChild(a);
  parent.removeChild(b);

  p.rewindToRead();
  QovBase copy;
  copy.netSerialize(p);
  EXPECT_EQ(copy.firstChild, a);
  EXPECT_EQ(copy.lastChild, b);
  EXPECT_EQ(copy.countChildren(), 2u);
  copy.removeChild(a);
  copy.removeChild(b);

  // netReplicate: only the child list, registered children only.
  parent.appendChild(a);
  Packet r;
  parent.netReplicate(r);
  EXPECT_EQ(contentOf(r), (Bytes{0x01, 20, 0x00}));
  parent.removeChild(a);
}

TEST_F(QovBaseNetTest, ReceivedChildListsCannotCorruptTheTree) {
  QovBase* a = registered(30);
  QovBase* child = registered(31);
  a->appendChild(child);
  // a's child list names a itself and a child it already has.
  std::unique_ptr<Packet> p(readerOf({0x01, 31, 30, 0x00}));
  a->netReplicate(*p);
  EXPECT_TRUE(p->hasError());
  EXPECT_EQ(a->countChildren(), 1u);
  EXPECT_EQ(a->parent, nullptr);
  a->removeChild(child);

  // No object is registered under UID 99: the read sets the packet's error and adds no child.
  std::unique_ptr<Packet> unknown(readerOf({0x01, 99, 0x00}));
  a->netReplicate(*unknown);
  EXPECT_TRUE(unknown->hasError());
  EXPECT_EQ(a->countChildren(), 0u);
}

TEST_F(QovBaseNetTest, DebugFormChecksTheMarker) {
  QovBase source;
  Packet p(Packet::MODE_SKIP1 | Packet::MODE_DEBUG, 64);
  source.netSerialize(p);
  // The four marker bytes stand between the three state bytes and the child flag. The packet below
  // has 1, 2, 3, 4 in that place.
  EXPECT_EQ(contentOf(p), (Bytes{0x00, 0x00, 0x00, 0xFB, 0xFC, 0xFD, 0xFE, 0x00}));
  p.rewindToRead();
  QovBase copy;
  copy.netSerialize(p);
  EXPECT_FALSE(p.hasError());

  std::unique_ptr<Packet> bad(readerOf({0x00, 0x00, 0x00, 1, 2, 3, 4, 0x00}, Packet::MODE_DEBUG));
  copy.netSerialize(*bad);
  EXPECT_TRUE(bad->hasError());
}

TEST_F(QovBaseNetTest, StateAndLinksSerialiseDirectly) {
  QovBase s;
  s.state = -3;
  // 0.1 has no exact 16-bit form; the nearest value is 1638/16384, which is the 0.0999755859375
  // expected after reading.
  s.timeInState = 0.1;
  Packet p;
  s.StateBase::netSerialize(p);
  QovBase* target = registered(44);
  QovBase owner;
  ObjectLink link(&owner);
  link.set(target);
  link.netSerialize(p);
  // A cleared link is written too, so the reader gets a null for it and the two links stay in
  // step.
  link.set(nullptr);
  link.netSerialize(p);
  p.rewindToRead();

  QovBase copy;
  copy.StateBase::netSerialize(p);
  EXPECT_EQ(copy.state, -3);
  EXPECT_EQ(copy.timeInState, 0.0999755859375);
  ObjectLink readLink(&owner);
  readLink.netSerialize(p);
  EXPECT_EQ(readLink.get(), target);
  readLink.netSerialize(p);
  EXPECT_EQ(readLink.get(), nullptr);
}
