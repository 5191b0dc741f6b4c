// A peer fed hostile bytes never crashes, hangs or ends the program: every malformed message is
// dropped with one WARNING line, and the game runs on. The traffic comes from a real solo game
// (waves, shots, kills, pick-ups), recorded and then mutated; crafted commands name every
// registered class and objects that do not exist.
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "effects/OverlayStack.h"
#include "enemies/MotionController.h"
#include "enemies/TimedEmitter.h"
#include "game/CollisionCircle.h"
#include "game/PlayerObject.h"
#include "net/QovBaseCalls.h"
#include "weapons/EnergyBullet.h"
#include "support/HostileTraffic.h"

namespace {

constexpr uint32_t SEED = 0x5EEDF00D;
constexpr double RECORD_SECONDS = 40.0;
// Failures listed in full before the rest are only counted.
constexpr int LISTED_FAILURES = 25;

bool tracing() { return std::getenv("QZ5_HOSTILE_TRACE") != nullptr; }

}  // namespace

class HostileTrafficTest : public HostileTraffic {
protected:
  void SetUp() override {
    HostileTraffic::SetUp();
    startGame();
    // The first planet's waves (the prologue is one boss fight), on both peers as the flow
    // runs there.
    for (GameController* gc : {serverGc(), clientGc()}) gc->planet = 1;
    record(RECORD_SECONDS);
    ASSERT_NE(manager->client, nullptr);
    ASSERT_FALSE(toClient.empty());
    ASSERT_FALSE(toServer.empty());
    // The recording holds a real fight: shots, kills and pick-ups.
    const CareerStats& played = serverGc()->waveStats;
    EXPECT_GT(played.shotsFired, 0);
    EXPECT_GT(played.enemiesKilled, 0);
    EXPECT_GT(played.foodCollected + played.coinsCollected + played.powerupsCollected, 0);
    if (tracing()) {
      std::map<std::string, int> kinds;
      for (int32_t uid : uidsOf(manager->server)) kinds[readableName(manager->server->findObject(uid)->getClass())]++;
      const CareerStats& w = serverGc()->waveStats;
      std::fprintf(stderr, "recorded %zu/%zu messages, state %d wave %d shots %d killed %d/%d food %d/%d coins %d/%d powerups %d/%d\n",
                   toClient.size(), toServer.size(), serverGc()->state, serverGc()->totalWave, w.shotsFired,
                   w.enemiesKilled, w.enemiesSpawned, w.foodCollected, w.foodSpawned, w.coinsCollected, w.coinsSpawned,
                   w.powerupsCollected, w.powerupsSpawned);
      for (auto& [name, n] : kinds) std::fprintf(stderr, "  %s %d\n", name.c_str(), n);
    }
    // The fuzzed role runs on alone for a while: its peer falling silent is no reason to leave.
    manager->client->timeout = manager->server->timeout = 1e9;
  }

  // Feeds one message and checks the rules every message obeys: no fatal error, and a dropped
  // message leaves exactly one WARNING line. Returns the verdict for further checks.
  FeedVerdict check(NetRole* role, const Bytes& bytes, const std::string& what, Node* source = nullptr) {
    if (tracing()) std::fprintf(stderr, "%s %s\n", what.c_str(), hostile::hex(bytes).c_str());
    FeedVerdict v = feed(role, bytes, source);
    if (!v.fatal.empty())
      fail(what, bytes, "fatal error: " + v.fatal);
    else if (v.dropped && v.warnings != 1)
      fail(what, bytes, "dropped with " + std::to_string(v.warnings) + " WARNING lines");
    return v;
  }
  void fail(const std::string& what, const Bytes& bytes, const std::string& fault) {
    if (++failures <= LISTED_FAILURES) ADD_FAILURE() << what << " [" << hostile::hex(bytes) << "]: " << fault;
  }

  // One object UID per class among the role's registered objects: the targets of the calls.
  static std::vector<int32_t> oneUidPerClass(NetRole* role) {
    std::map<RuntimeClass*, int32_t> seen;
    for (int32_t uid : uidsOf(role)) seen.emplace(role->findObject(uid)->getClass(), uid);
    std::vector<int32_t> out;
    for (auto& [c, uid] : seen) out.push_back(uid);
    return out;
  }
  std::string className(NetRole* role, int32_t uid) {
    QovBase* o = role->findObject(uid);
    return o ? readableName(o->getClass()) : "(gone)";
  }

  // The program runs on after the attack: two seconds of frames pass without a fatal error.
  // The server keeps its game; a client may have been told (validly) to end its own.
  void expectGameRunsOn() {
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->server, nullptr);
    ASSERT_NE(serverGc(), nullptr);
    const int32_t steps = manager->server->stepCount;
    for (int i = 0; i < 100; i++) frame();
    if (manager->server) {
      EXPECT_GT(manager->server->stepCount, steps);
    }
  }

  TrafficMutator mutator{SEED};
  int failures = 0;
};

// Mutated copies of the server's recorded messages at the client: bit flips, cuts, inserted
// bytes and spliced messages, with the client's tree ticking and drawing in between.
TEST_F(HostileTrafficTest, ClientSurvivesMutatedServerMessages) {
  NetRole* client = manager->client;
  int dropped = 0;
  for (int round = 0; round < 3000; round++) {
    const Bytes& original = toClient[mutator.below(toClient.size())];
    if (check(client, mutator.mutate(original, toClient), "mutated message " + std::to_string(round)).dropped)
      dropped++;
    if (round % 16 == 15) stepAlone(client);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(dropped, 0);
  expectGameRunsOn();
}

// Commands that name no class, the wrong kind of class, or no object are dropped; the client's
// objects stay as they were.
TEST_F(HostileTrafficTest, ClientDropsCommandsNamingUnknownClassesAndObjects) {
  NetRole* client = manager->client;
  const auto& classes = RuntimeClassManager::getInstance()->classArray;
  const uint32_t unknownClass = static_cast<uint32_t>(classes.size());
  uint32_t uncreatable = 0, callClass = 0, plainClass = 0;
  for (RuntimeClass* c : classes) {
    if (!c->factory && c->isDerivedFrom(&QovBase::classRecord)) uncreatable = static_cast<uint32_t>(c->classID);
    if (c->factory && c->isDerivedFrom(&RPC::classRecord)) callClass = static_cast<uint32_t>(c->classID);
    if (c == &QovBase::classRecord) plainClass = static_cast<uint32_t>(c->classID);
  }
  const int32_t freeUid = 0x7FFFFF00;
  const int32_t rootUid = client->root->objectUID;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"spawn of a class ID past the last class", hostile::spawn(unknownClass, 0)},
      {"spawn of the largest class ID", hostile::spawn(0x7FFFFFFF, 0)},
      {"named spawn of an unknown class", hostile::spawn(unknownClass + 1000, freeUid)},
      {"spawn of a class without a factory", hostile::spawn(uncreatable, 0)},
      {"spawn of a call class", hostile::spawn(callClass, freeUid)},
      {"named spawn under the root's UID", hostile::spawn(plainClass, rootUid)},
      {"copy of an unknown UID", hostile::copy(freeUid, {0})},
      {"call of an unknown class", hostile::call(unknownClass, rootUid, {})},
      {"call of an object class", hostile::call(plainClass, rootUid, {})},
      {"call without a target", hostile::call(callClass, 0, {})},
      {"call on an unknown UID", hostile::call(callClass, freeUid, {})},
      {"class ID cut short", {0x00, 0x80}},
      {"UID varint of six bytes", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  const std::vector<int32_t> before = uidsOf(client);
  for (const auto& c : cases) {
    FeedVerdict v = check(client, c.bytes, c.what);
    EXPECT_TRUE(v.dropped) << c.what;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(uidsOf(client), before);
  expectGameRunsOn();
}

// Every call class on an object of every class the client holds, with random argument bytes:
// calls on the wrong kind of object and arguments out of range never reach a fatal check.
TEST_F(HostileTrafficTest, ClientSurvivesEveryCallOnEveryKindOfObject) {
  NetRole* client = manager->client;
  const std::vector<RuntimeClass*> calls = classesOf(&RPC::classRecord, true);
  ASSERT_GT(calls.size(), 20u);
  int round = 0;
  for (RuntimeClass* c : calls)
    for (int i = 0; i < 8; i++, round++) {
      const std::vector<int32_t> targets = oneUidPerClass(client);
      const int32_t target = targets[mutator.below(targets.size())];
      const Bytes bytes = hostile::call(static_cast<uint32_t>(c->classID), target, mutator.randomBytes(24), mutator.byte());
      check(client, bytes, "call " + readableName(c) + " on " + className(client, target));
      if (round % 16 == 15) stepAlone(client);
    }
  EXPECT_EQ(failures, 0);
  expectGameRunsOn();
}

// Every creatable class spawned on the client with random replicated fields and hung into the
// scene, where it ticks and draws.
TEST_F(HostileTrafficTest, ClientSurvivesEveryCreatableClassWithRandomFields) {
  NetRole* client = manager->client;
  GameController* gc = clientGc();
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(gc->layerEffects, nullptr);
  const int32_t layer = gc->layerEffects->objectUID;
  int32_t uid = 0x00F00000;
  for (RuntimeClass* c : classesOf(&QovBase::classRecord, true)) {
    for (int i = 0; i < 3; i++) {
      const int32_t at = uid++;
      const std::string what = "spawn of " + readableName(c) + " " + std::to_string(i);
      check(client, hostile::spawn(static_cast<uint32_t>(c->classID), at), what);
      if (!client->findObject(at)) continue;
      check(client, hostile::copy(at, mutator.randomBytes(48), mutator.byte()), what + " fields");
      check(client, hostile::adopt(layer, at), what + " adopted");
      stepAlone(client);
    }
  }
  EXPECT_EQ(failures, 0);
  expectGameRunsOn();
}

// Regression: a bare energy bullet (no kind's sprite) received from the network and hung into
// the scene ticks and draws on the client.
TEST_F(HostileTrafficTest, ClientRunsABareEnergyBulletFromTheNetwork) {
  NetRole* client = manager->client;
  const int32_t uid = 0x00F00000;
  check(client, hostile::spawn(static_cast<uint32_t>(EnergyBullet::classRecord.classID), uid), "spawn");
  ASSERT_NE(client->findObject(uid), nullptr);
  EXPECT_FALSE(check(client, hostile::adopt(clientGc()->layerEffects->objectUID, uid), "adopt").dropped);
  for (int i = 0; i < 5; i++) stepAlone(client);
  EXPECT_EQ(failures, 0);
}

// The server runs only calls a client may make, on what that client owns: from a node that
// owns no player, every call on a player's record or ship and every other command is dropped.
// Mutated copies of the client's own messages, sent in its name, are dropped or run harmlessly.
TEST_F(HostileTrafficTest, ServerRefusesStrangersAndSurvivesMutatedClientMessages) {
  NetRole* server = manager->server;
  PlayerInfo* player = nullptr;
  for (int32_t uid : uidsOf(server))
    if (QovBase* o = server->findObject(uid); o->getClass()->isDerivedFrom(&PlayerInfo::classRecord))
      player = static_cast<PlayerInfo*>(o);
  ASSERT_NE(player, nullptr);
  std::set<int32_t> playerObjects = {player->objectUID};
  if (PlayerObject* ship = player->getShip()) playerObjects.insert(ship->objectUID);

  Node stranger, impostor;
  stranger.nodeUID = player->hostUID ^ 0x5A5A5A5A;
  impostor.nodeUID = player->hostUID;

  const std::vector<RuntimeClass*> calls = classesOf(&RPC::classRecord, true);
  for (RuntimeClass* c : calls) {
    std::unique_ptr<RPC> probe(static_cast<RPC*>(c->createObject()));
    const std::vector<int32_t> targets = oneUidPerClass(server);
    for (int i = 0; i < 6; i++) {
      const int32_t target = i < 2 ? *playerObjects.begin() : targets[mutator.below(targets.size())];
      const Bytes bytes = hostile::call(static_cast<uint32_t>(c->classID), target, mutator.randomBytes(24), mutator.byte());
      FeedVerdict v = check(server, bytes, "stranger's call " + readableName(c) + " on " + className(server, target), &stranger);
      if (!probe->bClientMayCall || playerObjects.count(target)) {
        EXPECT_TRUE(v.dropped) << readableName(c) << " on " << className(server, target) << " ran for a stranger";
      }
    }
  }
  for (int command : {NetRole::SPAWNOBJ, NetRole::SPAWNNAMED, NetRole::COPYOBJ}) {
    Packet w;
    hostile::command(w, command);
    EXPECT_TRUE(check(server, hostile::withTail(w, mutator.randomBytes(16)), "client command", &stranger).dropped);
  }
  for (int round = 0; round < 1500; round++) {
    const Bytes& original = toServer[mutator.below(toServer.size())];
    check(server, mutator.mutate(original, toServer), "mutated client message " + std::to_string(round), &impostor);
    if (round % 16 == 15) stepAlone(server);
  }
  EXPECT_EQ(failures, 0);
  expectGameRunsOn();
}

namespace {

// A received copy of the object with its current fields.
Bytes copyOf(QovBase* object) {
  Packet w;
  hostile::command(w, NetRole::COPYOBJ);
  int32_t uid = object->objectUID;
  w.doUInt(uid);
  object->netReplicate(w);
  return contentOf(w);
}

// A received delete of the object with that UID.
Bytes deleteOf(NetRole* role, int32_t uid) {
  Packet w;
  w.doUInt(uid);
  return hostile::call(static_cast<uint32_t>(CallNetDelete::classRecord.classID), role->root->objectUID, contentOf(w));
}

}  // namespace

// Regression: a received delete of an object that an enemy or its controller holds leaves the
// holder's pointer null; the holder runs on and is itself deleted without touching the object.
TEST_F(HostileTrafficTest, ClientHoldersOutliveTheObjectsTheyHold) {
  NetRole* client = manager->client;
  const struct {
    const char* what;
    RuntimeClass* kind;
    std::function<QovBase*(QovBase*)> held;
  } cases[] = {
      {"enemy's motion controller", &Enemy::classRecord,
       [](QovBase* o) -> QovBase* { return static_cast<Enemy*>(o)->motionController; }},
      {"enemy's carried objects", &Enemy::classRecord,
       [](QovBase* o) { return static_cast<Enemy*>(o)->attachmentHolder; }},
      {"controller's finished movers", &MotionController::classRecord,
       [](QovBase* o) { return static_cast<MotionController*>(o)->finishedMovers; }},
      {"emitter's cargo", &TimedEmitter::classRecord, [](QovBase* o) { return static_cast<TimedEmitter*>(o)->cargo; }},
  };
  for (const auto& c : cases) {
    QovBase* holder = nullptr;
    for (int32_t uid : uidsOf(client))
      if (QovBase* o = client->findObject(uid); o->getClass()->isDerivedFrom(c.kind) && c.held(o)) holder = o;
    ASSERT_NE(holder, nullptr) << "the recorded game holds no " << c.what;
    const int32_t holderUid = holder->objectUID;
    EXPECT_FALSE(check(client, deleteOf(client, c.held(holder)->objectUID), c.what).dropped) << c.what;
    ASSERT_EQ(client->findObject(holderUid), holder) << c.what;
    EXPECT_EQ(c.held(holder), nullptr) << c.what;
    for (int i = 0; i < 3; i++) stepAlone(client);
    if (client->findObject(holderUid) == holder) {
      EXPECT_FALSE(check(client, deleteOf(client, holderUid), std::string(c.what) + " holder").dropped) << c.what;
    }
  }
  EXPECT_EQ(failures, 0);
  expectGameRunsOn();
}

// Regression: a player record names as its ship only a ship, and carries a player ID that the
// colours cover; other copies are dropped and leave the record as it was.
TEST_F(HostileTrafficTest, ClientDropsPlayerRecordsWithAForeignShipOrPlayerId) {
  NetRole* client = manager->client;
  PlayerInfo* me = localPlayer();
  ASSERT_NE(me, nullptr);
  ASSERT_NE(me->getShip(), nullptr);
  QovBase* circle = nullptr;
  for (int32_t uid : uidsOf(client))
    if (QovBase* o = client->findObject(uid); o->getClass()->isDerivedFrom(&CollisionCircle::classRecord)) circle = o;
  ASSERT_NE(circle, nullptr);
  QovBase* const ship = me->ship.get();
  const int32_t id = me->playerID;
  const struct {
    const char* what;
    QovBase* ship;
    int32_t id;
    bool dropped;
  } cases[] = {
      {"as it is", ship, id, false},
      {"no ship", nullptr, id, false},
      {"a collision circle as the ship", circle, id, true},
      {"the record itself as the ship", me, id, true},
      {"player ID -1", ship, -1, true},
      {"player ID 4", ship, PlayerInfo::PLAYER_COLORS, true},
      {"largest player ID", ship, 0x7FFFFFFF, true},
  };
  for (const auto& c : cases) {
    me->ship.set(c.ship);
    me->playerID = c.id;
    const Bytes bytes = copyOf(me);
    me->ship.set(ship);
    me->playerID = id;
    EXPECT_EQ(check(client, bytes, c.what).dropped, c.dropped) << c.what;
    EXPECT_EQ(me->ship.get(), c.dropped ? ship : c.ship) << c.what;
    EXPECT_EQ(me->playerID, id) << c.what;
    me->ship.set(ship);
  }
  EXPECT_EQ(failures, 0);
  expectGameRunsOn();
}

// Regression: a received overlay stack whose number names no stack is dropped, by copy or by
// call; one told to play before any number came plays nothing; the client runs on.
TEST_F(HostileTrafficTest, ClientDropsOverlayStacksOfUnknownNumbers) {
  NetRole* client = manager->client;
  const int32_t uid = 0x00F00000;
  check(client, hostile::spawn(static_cast<uint32_t>(OverlayStack::classRecord.classID), uid), "spawn");
  auto* stack = static_cast<OverlayStack*>(client->findObject(uid));
  ASSERT_NE(stack, nullptr);
  RuntimeClass* setStack = RuntimeClassManager::getInstance()->findByHash(hashString("OverlayStackSetStack"));
  ASSERT_NE(setStack, nullptr);
  for (int32_t id : {0, -1, OverlayStack::STACKS + 1, 0x7FFFFFFF}) {
    stack->stackId = id;
    const Bytes copy = copyOf(stack);
    stack->stackId = 0;
    EXPECT_TRUE(check(client, copy, "copy of stack " + std::to_string(id)).dropped) << id;
    Packet args;
    args.doInt(id);
    EXPECT_TRUE(check(client, hostile::call(static_cast<uint32_t>(setStack->classID), uid, contentOf(args)),
                      "call of stack " + std::to_string(id))
                    .dropped)
        << id;
    EXPECT_EQ(stack->stackId, 0) << id;
  }
  const Bytes play = hostile::call(static_cast<uint32_t>(CallNetPostReplicate::classRecord.classID), uid, {});
  EXPECT_FALSE(check(client, play, "play without a number").dropped);
  EXPECT_EQ(stack->currentScene(), nullptr);
  EXPECT_EQ(failures, 0);
  expectGameRunsOn();
}
