/*
 * Exercises a role as the registry of networked objects and as reader and writer of the command
 * stream. Objects enter the registry under a UID, either given or taken from the role's counter,
 * and packets then name them by it. Most stream tests build bytes by hand, make the role active
 * through THEROLE, pass a reader to processPacket and look at the registry and the reader's error
 * state. The rest cover the step clock, the call counters, quit texts and the destruction of a
 * role.
 */
#include "support/NetFixture.h"

class NetRoleTest : public NetFixture {};

TEST_F(NetRoleTest, RegisterHandsOutUIDsFromTheCounter) {
  EXPECT_GE(role->nextObjectUID, 2);
  EXPECT_LE(role->nextObjectUID, 257);
  // The starting value varies between 2 and 257, so the counter is set to a known one. UIDs of 0
  // and -3 both ask for the next number, giving 40 and 41, while the explicit 500 leaves the
  // counter at 42.
  role->nextObjectUID = 40;
  QovBase* a = registered(0);
  QovBase* b = registered(-3);
  QovBase* named = registered(500);
  EXPECT_EQ(a->objectUID, 40);
  EXPECT_EQ(b->objectUID, 41);
  EXPECT_EQ(named->objectUID, 500);
  EXPECT_EQ(role->nextObjectUID, 42);
  EXPECT_EQ(role->findObject(40), a);
  EXPECT_EQ(role->findObject(500), named);
  EXPECT_EQ(role->findObject(99), nullptr);  // received data may name anything
  EXPECT_EQ(role->root, nullptr);
}

TEST_F(NetRoleTest, UIDOneIsTheRootAndAChildOfTheRole) {
  QovBase* root = registered(1);
  EXPECT_EQ(role->root, root);
  EXPECT_EQ(root->parent, role);
  QovBase second;
  try {
    role->registerObject(&second, 1);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("root==NULL"), std::string::npos) << e.what();
  }
  // The failed registration had already given this object a UID, otherwise unregistering it would
  // be fatal too. It must leave the registry before the local variable dies.
  role->unregisterObject(&second);
}

TEST_F(NetRoleTest, UnregisterRemovesTheObjectAndRejectsUnregistered) {
  QovBase* a = registered(9);
  role->unregisterObject(a);
  EXPECT_EQ(a->objectUID, -1);
  EXPECT_EQ(role->findObject(9), nullptr);
  // Null is accepted silently; an object without a valid UID is not, as the second removal of the
  // same object shows.
  role->unregisterObject(nullptr);
  try {
    role->unregisterObject(a);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("o->isValidUID()"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("NetRole::unregisterObject"), std::string::npos);
  }
  QovBase* b = registered(10);
  // An object can hold one UID at a time: b has to be unregistered before it can take 11.
  EXPECT_THROW(role->registerObject(b, 11), FatalError);  // "!o->isValidUID()"
}

#include <cmath>

#include "engine/RuntimeClassManager.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/Node.h"
#include "net/QovBaseCalls.h"
#include "support/NetPeers.h"

namespace {

Bytes idOf(RuntimeClass& c) { return classIdBytes(static_cast<uint32_t>(c.classID)); }

// Ticks the role through the engine clock, one frame of dt.
void tickFrame(NetRole* r, double dt) {
  // Moving last into prev first makes this frame's length exactly dt. The role takes its time from
  // this timer, so the zeros passed to tick do not matter.
  qov->timer.prev = qov->timer.last;
  qov->timer.last += dt;
  r->tick(0.0, 0.0);
}

}  // namespace

TEST_F(NetRoleTest, StepClockStepsOncePerPeriodOnItsOwnClock) {
  role->stepPeriod = 0.25;
  std::vector<int> stepped;
  for (int frame = 1; frame <= 8; frame++) {
    tickFrame(role, 0.125);
    if (role->bStepped) stepped.push_back(frame);
  }
  // Steps land as if due at 0, 0.25, 0.5, 0.75 and 1.0. Frame 1, at 0.125, takes the one due at 0;
  // frame 2, at 0.25, takes the next; frame 3, at 0.375, has none due.
  EXPECT_EQ(stepped, (std::vector<int>{1, 2, 4, 6, 8}));
  EXPECT_EQ(role->stepCount, 5);
  EXPECT_DOUBLE_EQ(role->netTime, 1.0);
  EXPECT_EQ(THEROLE, nullptr);  // a tick leaves no active role

  tickFrame(role, 0.25 * 150);  // a stall of more than 100 periods
  EXPECT_TRUE(role->bStepped);
  // After so long a stall the missed steps are given up and the schedule starts again one period
  // from now.
  EXPECT_DOUBLE_EQ(role->nextStepTime, role->netTime + 0.25);
  tickFrame(role, 0.25 * 50);  // a shorter stall: one step, the clock catches up
  EXPECT_TRUE(role->bStepped);
  EXPECT_GT(role->nextStepTime, role->netTime);
  EXPECT_LE(role->nextStepTime, role->netTime + 0.25);
  // Five steps from the first eight frames and one for each stall, however many periods a stall
  // covered.
  EXPECT_EQ(role->stepCount, 7);
}

TEST_F(NetRoleTest, CallCountersMoveToLastCountsWithTheStep) {
  QovBase* target = registered(50);
  THEROLE = role;
  role->isServer = true;
  std::vector<QovBase*> children;
  for (int i = 0; i < 3; i++) {
    children.push_back(new QovBase());
    role->registerObject(children.back(), 0);
    target->rpc_addChild(children.back());
  }
  target->rpc_netPostSpawn();
  int addId = CallAddChild::classRecord.classID, spawnId = CallNetPostSpawn::classRecord.classID;
  EXPECT_EQ(role->rpcCount[addId], 3);
  // A role's first tick steps whatever its length, so 0.01 is enough to move the counts over and
  // clear the running ones.
  tickFrame(role, 0.01);
  EXPECT_EQ(role->rpcCountLast[addId], 3);
  EXPECT_EQ(role->rpcCountLast[spawnId], 1);
  EXPECT_EQ(role->rpcCount[addId], 0);
  EXPECT_EQ(role->outgoingPacket.getSize(), 0);  // no connection: the commands are dropped
  role->isServer = false;
  for (QovBase* child : children) role->unregisterObject(child);  // the target deletes them
}

TEST_F(NetRoleTest, SpawnNamedThenCopyCreatesAndFillsTheObject) {
  Packet w;
  uint8_t one = 1, two = 2;
  // A command opens with its two-bit code, low bit first: 1 spawns an object under a given UID, 2
  // copies state into an existing one. The spawn goes on with class and UID, the copy with UID and
  // the object's replicated fields.
  w.doBit(one, 0);
  w.doBit(one, 1);
  RuntimeClass* c = &Gadget::classRecord;
  w.doClassID(c);
  int32_t uid = 5;
  w.doUInt(uid);
  w.doBit(two, 0);
  w.doBit(two, 1);
  w.doUInt(uid);
  Gadget source;
  source.value = 12;
  source.netReplicate(w);
  std::unique_ptr<Packet> r(readerOf(contentOf(w)));
  THEROLE = role;
  role->processPacket(r.get());
  Gadget* made = static_cast<Gadget*>(role->findObject(5));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value, 12);
  // The hook runs once, for the copy; the spawn before it does not count as a replication.
  EXPECT_EQ(made->postReplicates, 1);
  EXPECT_FALSE(r->hasError());
  EXPECT_EQ(role->outgoingPacket.getSize(), 0);  // a client writes nothing back

  // The copy before the spawn names an unknown object: the message is dropped.
  Packet w2;
  w2.doBit(two, 0);
  w2.doBit(two, 1);
  int32_t six = 6;
  w2.doUInt(six);
  std::unique_ptr<Packet> r2(readerOf(contentOf(w2)));
  role->processPacket(r2.get());
  EXPECT_TRUE(r2->hasError());
  EXPECT_NE(std::string(r2->getErrorText()).find("unknown object"), std::string::npos);
}

TEST_F(NetRoleTest, SpawnObjTakesTheReadersNextUID) {
  role->nextObjectUID = 40;
  // Code 0 carries a class but no UID. Reader and writer agree on the object's number only if
  // their counters stand at the same value.
  std::unique_ptr<Packet> r(readerOf(wire({{0x00}, idOf(Gadget::classRecord)})));
  THEROLE = role;
  role->processPacket(r.get());
  ASSERT_NE(role->findObject(40), nullptr);
  EXPECT_EQ(role->nextObjectUID, 41);
  EXPECT_EQ(role->outgoingPacket.getSize(), 0);
}

TEST_F(NetRoleTest, ServerAnnouncesRegistrationsUnlessRunningAClientCall) {
  role->isServer = true;
  role->bExecutesOnClient = true;
  // While the role also executes on the client, a registration writes nothing. The same call with
  // the flag off writes code 0 and the class ID.
  registered(0);
  EXPECT_EQ(role->outgoingPacket.getSize(), 0);
  role->bExecutesOnClient = false;
  registered(0);
  EXPECT_EQ(contentOf(role->outgoingPacket), (wire({{0x00}, idOf(QovBase::classRecord)})));
  role->isServer = false;
}

TEST_F(NetRoleTest, FullStateListsSpawnsThenCopiesInUIDOrder) {
  registered(9);
  registered(1);
  registered(4);
  Packet p;
  role->writeFullState(&p);
  Bytes q = idOf(QovBase::classRecord);
  // Codes 1,1,1 then 2,2,2: bits 10 10 10 01 | 01 01 -> 0x95, 0x05 (first bit lowest).
  Bytes expected = wire({{0x95}, q, {1}, q, {4}, q, {9, 1, 0x00, 4, 9}});
  // The bytes up to the last spawned UID are compared exactly. After them come UID 1, a second
  // flag byte and UIDs 4 and 9; that flag byte mixes command codes with the copied bools, so the
  // tail is checked by length only.
  const size_t commands = wire({{0x95}, q, {1}, q, {4}, q, {9}}).size();
  Bytes got = contentOf(p);
  // Each COPYOBJ of a childless QovBase is one bool (false) in the packed flag bytes.
  EXPECT_EQ(got.size(), expected.size()) << testing::PrintToString(got);
  ASSERT_GE(got.size(), commands);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + commands), Bytes(expected.begin(), expected.begin() + commands));
}

TEST_F(NetRoleTest, ReadersRejectClassesOfTheWrongKindAndUIDsInUse) {
  registered(7);
  THEROLE = role;
  // The first byte is the command code: 0 and 1 spawn, 3 calls. UID 0 is refused for a named spawn
  // just like the taken 7. In the calls the target comes first, so {7, 7} would make object 7 its
  // own child.
  struct Case {
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {wire({{0x00}, idOf(RPC::classRecord)}), "not a creatable object"},
      {wire({{0x01}, idOf(Gadget::classRecord), {7}}), "UID in use"},
      {wire({{0x01}, idOf(Gadget::classRecord), {0}}), "UID in use"},
      {wire({{0x03}, idOf(Gadget::classRecord), {7}}), "not a call"},
      {wire({{0x03}, idOf(CallAddChild::classRecord), {7, 7}}), "ancestor"},
      {wire({{0x03}, idOf(CallAddChild::classRecord), {0}}), "without a target"},
  };
  for (const Case& c : cases) {
    // Each case gets its own reader, so an error left by one cannot pass for the next one's.
    std::unique_ptr<Packet> r(readerOf(c.bytes));
    role->processPacket(r.get());
    EXPECT_TRUE(r->hasError());
    EXPECT_NE(std::string(r->getErrorText()).find(c.reason), std::string::npos)
        << r->getErrorText() << " for " << c.reason;
  }
  // Only object 7 is left, so no rejected message registered anything.
  EXPECT_EQ(role->objectMap.size(), 1u);
}

TEST_F(NetRoleTest, ServerTakesFromClientsOnlyCallsTheyMayMake) {
  role->isServer = true;
  Gadget* g = new Gadget();
  role->registerObject(g, 30);
  owned.push_back(g);
  // Registering on a server may have written a spawn command, which must not end up in the request
  // bytes.
  role->outgoingPacket.clear();
  THEROLE = role;
  // Records what a client would send. The role plays client only while the call is written, and is
  // a server again before the bytes are read back.
  auto requestBytes = [&](int32_t v) {
    withRole(role, [&] {
      role->isServer = false;
      Packet& out = role->outgoingPacket;
      out.clear();
      g->rpc_requestValue(v);
      role->isServer = true;
    });
    Bytes b = contentOf(role->outgoingPacket);
    role->outgoingPacket.clear();
    return b;
  };
  Bytes request = requestBytes(5);
  Node owner, stranger;
  owner.nodeUID = 77;
  stranger.nodeUID = 78;
  // Ownership is a match of this number with the sending node's nodeUID: owner has 77, stranger
  // 78.
  g->ownerHostUID = 77;
  struct Case {
    Bytes bytes;
    Node* from;
    bool accepted;
  } cases[] = {
      {request, &owner, true},
      {request, &stranger, false},                                  // not the owner's object
      {wire({{0x00}, idOf(Gadget::classRecord)}), &owner, false},            // spawns come from servers
      {wire({{0x03}, idOf(CallSetState::classRecord), {30, 0x01}}), &owner, false},  // not client-callable
  };
  for (const Case& c : cases) {
    // Reset for each case, so a 5 can only come from the message just processed.
    g->value = 0;
    std::unique_ptr<Packet> r(readerOf(c.bytes));
    r->sourceNode = c.from;
    size_t before = role->objectMap.size();
    role->processPacket(r.get());
    EXPECT_EQ(!r->hasError(), c.accepted);
    EXPECT_EQ(g->value, c.accepted ? 5 : 0);
    EXPECT_EQ(role->objectMap.size(), before);
  }
  role->isServer = false;
}

TEST_F(NetRoleTest, QuitReasonsReadTheirTexts) {
  qov->language = new Language();
  const std::pair<int, const char*> cases[] = {
      {1, "User requested exit."},       {2, "Disconnected from server."},
      {3, "Game over."},                 {4, "Playback finished."},
      {7, "Emergency exit requested."},  {0, "Quit for an unknown reason."},
      {5, "Quit for an unknown reason."}};
  // 0 and 5 have no text of their own; 5 lies between known reasons and still gets the fallback.
  for (auto [reason, text] : cases) {
    role->quitReason = reason;
    EXPECT_EQ(role->getQuitReasonText(), text) << reason;
  }
  delete qov->language;
  qov->language = nullptr;
}

TEST_F(NetRoleTest, DestroyedRoleLeavesNoActiveRoleAndFreesItsTree) {
  NetRole* other = new NetRole(0, "QZ5", 3.72, "x", 0.05, true);
  EXPECT_EQ(THEROLE, other);
  // As UID 1 this becomes a child of the role, so deleting the role frees it together with the
  // child appended below. Nothing here deletes either of them.
  QovBase* root = new RootObject();
  other->registerObject(root, 1);
  QovBase* child = new QovBase();
  other->registerObject(child, 0);
  root->appendChild(child);
  THEROLE = role;  // another role is active while `other` goes
  delete other;
  EXPECT_EQ(THEROLE, role);
  NetRole* last = new NetRole();
  delete last;
  // Creating a role makes it the active one, and its destructor clears THEROLE only if it still
  // points to that role.
  EXPECT_EQ(THEROLE, nullptr);
}
