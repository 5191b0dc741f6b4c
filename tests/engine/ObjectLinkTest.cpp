/*
 * Exercises weak links between engine objects: a link lives in its owner, sits in the linkList of
 * the object it points at, and turns null when that object dies. The tests point LinkOwner::link
 * at a target, then clear it, delete its owner or destroy the target. The outcome is read from the
 * link's get(), the target's linkList, and the events or log lines the owner recorded. The engine
 * has to be set up before objects are created, because objects join its live list on construction.
 */
#include "engine/ObjectLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ObjectLinkList.h"
#include "engine/ObjectListEntry.h"
#include "support/ProbeObject.h"
#include "support/TestEngine.h"

namespace {

using Log = std::vector<std::string>;

// An owner that holds a weak link as a member.
class LinkOwner : public ProbeObject {
public:
  LinkOwner(Log* log, std::string name) : ProbeObject(log, std::move(name)) {}
  // A member is destroyed before the base class part, so when the owner is deleted the link
  // detaches while the ProbeObject part can still receive the cleared event.
  ObjectLink link{this};
};

class ObjectLinkTest : public ::testing::Test {
protected:
  // Gives the links in list order. The pointers are borrowed and stay usable only while the owners
  // live.
  std::vector<BasicLink*> linksTo(QovBase* object) {
    std::vector<BasicLink*> result;
    for (BasicLink* l = object->linkList.firstChild; l; l = l->next) result.push_back(l);
    return result;
  }

  TestEngine test;
  Log log;
};

// Only the link-cleared events an owner received.
std::vector<ObjectEvent> clearedEvents(const ProbeObject& owner) {
  std::vector<ObjectEvent> result;
  for (const ObjectEvent& e : owner.received)
    if (e.code == ObjectEvent::EVENT_LINK_CLEARED) result.push_back(e);
  return result;
}

}  // namespace

TEST_F(ObjectLinkTest, SetAttachesAndRetargetsSilently) {
  LinkOwner owner(&log, "owner");
  QovBase first, second;
  EXPECT_EQ(owner.link.get(), nullptr);
  EXPECT_EQ(owner.link.owner, &owner);

  owner.link.set(&first);
  EXPECT_EQ(owner.link.get(), &first);
  // The link is itself the list node, so the list holds the address of the owner's member.
  EXPECT_EQ(linksTo(&first), (std::vector<BasicLink*>{&owner.link}));

  owner.link.set(&second);  // re-targeting sends nothing
  EXPECT_TRUE(linksTo(&first).empty());
  EXPECT_EQ(linksTo(&second), (std::vector<BasicLink*>{&owner.link}));
  EXPECT_EQ(owner.link.getAs<QovBase>(), &second);
  EXPECT_TRUE(owner.received.empty());

  owner.link.set(nullptr);
  owner.link.set(nullptr);  // clearing an idle link sends nothing
  // Four calls to set() after the first target yield one event: only the step from &second to
  // nullptr counts.
  EXPECT_EQ(clearedEvents(owner).size(), 1u);
  EXPECT_TRUE(linksTo(&second).empty());
}

TEST_F(ObjectLinkTest, ClearingSendsCodeZeroNamingTheLink) {
  char dispatcherStandIn = 0;  // only its address travels in the event
  qov->pointerDispatcher = reinterpret_cast<PointerDispatcher*>(&dispatcherStandIn);
  LinkOwner owner(&log, "owner");
  QovBase target;
  owner.link.set(&target);
  owner.link.set(nullptr);
  // Reset before the local variable goes out of scope; the recorded event keeps the address, which
  // is only compared below.
  qov->pointerDispatcher = nullptr;

  std::vector<ObjectEvent> events = clearedEvents(owner);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sender, nullptr);
  EXPECT_EQ(events[0].target, &owner);
  EXPECT_EQ(events[0].dispatcher, reinterpret_cast<PointerDispatcher*>(&dispatcherStandIn));
  // data1 carries the link's address, so an owner with several links can tell which one was
  // cleared.
  EXPECT_EQ(events[0].data1, reinterpret_cast<intptr_t>(&owner.link));
  EXPECT_EQ(events[0].data2, 0);
}

TEST_F(ObjectLinkTest, TargetDeathClearsEveryLinkAndTellsEachOwner) {
  std::vector<std::unique_ptr<LinkOwner>> owners;
  // On the heap because destroy() deletes the object.
  auto* target = new QovBase;
  for (const char* name : {"a", "b", "c"}) {
    owners.push_back(std::make_unique<LinkOwner>(&log, name));
    owners.back()->link.set(target);
  }
  LinkOwner bystander(&log, "bystander");
  QovBase other;
  bystander.link.set(&other);

  target->destroy();
  for (auto& owner : owners) {
    EXPECT_EQ(owner->link.get(), nullptr);
    std::vector<ObjectEvent> events = clearedEvents(*owner);
    ASSERT_EQ(events.size(), 1u) << owner->name;
    EXPECT_EQ(events[0].data1, reinterpret_cast<intptr_t>(&owner->link));
  }
  // Only links in the dying object's own list are touched.
  EXPECT_TRUE(bystander.received.empty());
  EXPECT_EQ(bystander.link.get(), &other);
}

TEST_F(ObjectLinkTest, ClearedEventFollowsTheSendRule) {
  ProbeObject parent(&log, "parent");
  auto* owner = new LinkOwner(&log, "owner");
  parent.addChild(owner);
  QovBase target;
  owner->link.set(&target);

  parent.bHandleDown = true;  // the parent takes it on the way down: the owner never sees it
  owner->link.set(nullptr);
  EXPECT_EQ(log, (Log{"down parent"}));
  EXPECT_TRUE(owner->received.empty());

  log.clear();
  parent.bHandleDown = false;
  // The link is null after the first clear, so it needs a target again before another clear can
  // send an event.
  owner->link.set(&target);
  owner->link.set(nullptr);
  EXPECT_EQ(log, (Log{"down parent", "event owner", "up parent"}));
  delete owner;
}

TEST_F(ObjectLinkTest, OwnerDyingWithAttachedLinkGetsLastEvent) {
  // The link is destroyed with its owner and detaches from the target; the owner hears of it.
  auto* owner = new LinkOwner(&log, "owner");
  QovBase target;
  owner->link.set(&target);
  delete owner;
  EXPECT_TRUE(linksTo(&target).empty());
  // The event precedes the delete line because the link member goes before the ProbeObject base.
  EXPECT_EQ(log, (Log{"event owner", "delete owner"}));
}

TEST_F(ObjectLinkTest, ObjectLinkingToItselfDies) {
  auto* self = new LinkOwner(&log, "self");
  // The object is now both owner and target, so its own linkList holds its own member.
  self->link.set(self);
  delete self;  // the link member goes first and clears itself; nothing dangles
  EXPECT_EQ(log, (Log{"event self", "delete self"}));
}

TEST(ObjectLinkListTest, DestructionClearsLinksWithoutEngineState) {
  TestEngine test;
  Log log;
  LinkOwner owner(&log, "owner");
  {
    QovBase target;
    owner.link.set(&target);
    ASSERT_EQ(target.linkList.countChildren(), 1u);
  }
  // The target left scope first, and its destruction reset the link of an owner that is still
  // alive.
  EXPECT_EQ(owner.link.get(), nullptr);
  EXPECT_EQ(clearedEvents(owner).size(), 1u);
}
