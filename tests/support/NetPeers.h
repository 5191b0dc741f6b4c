#pragma once
// Peers of a replicated game in one process: a manual engine clock (frame delta and engine
// time advance together), replicated test objects and call classes, and helpers that hand one
// role's outgoing commands to another role. The classes are defined in tests/net/NetPeers.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/RootObject.h"
#include "net/Server.h"
#include "support/ActiveRole.h"
#include "support/NetFixture.h"
#include "support/TransportFixture.h"

using ManualClock = StepClock;

// Moves the engine clock by dt: the frame delta that roles read and the engine time that
// hosts and endpoints read.
inline void advanceEngineClock(ManualClock& clock, double dt) {
  clock.micros += static_cast<int64_t>(dt * 1e6 + 0.5);
  qov->timer.prev = qov->timer.last;
  qov->timer.last += dt;
}

// Every call made on every peer, as "<role tag> <call> <argument>".
std::vector<std::string>& callLog();
std::string roleTag();

// A replicated object with one replicated member.
class Gadget : public QovBase {
  QOV_DECLARE_CLASS(Gadget)
public:
  void netReplicate(Packet& p) override;
  void netPostSpawn() override { postSpawns++; }
  void netPostReplicate() override { postReplicates++; }
  // Replicated change of `value` (flags 3).
  void rpc_setValue(int32_t v);
  // Client request (flags 5) to change `value`, allowed for the gadget's owner only.
  void rpc_requestValue(int32_t v);
  // Flags-2 call: runs on clients only.
  void rpc_clientNote(int32_t v);
  // Flags-3 call whose execution spawns a child gadget and draws from the shared generator.
  void rpc_spawnChild();

  int32_t value = 0;
  uint32_t ownerHostUID = 0;
  int postSpawns = 0;
  int postReplicates = 0;
};

// A game root: replicates the role's UID counter with its members, like the game's root.
class TestRoot : public RootObject {
  QOV_DECLARE_CLASS(TestRoot)
public:
  void netReplicate(Packet& p) override;
  void start() override { callLog().push_back(roleTag() + " start"); }
  void server_playerConnected(Node* node) override;
  void server_playerDisconnected(Node* node) override;
};

// A call of any flags that logs its execution and can make one nested call.
class FlagCall : public RPC {
  QOV_DECLARE_CLASS(FlagCall)
public:
  explicit FlagCall(uint32_t flags = 0, QovBase* object = nullptr, uint32_t nestedFlags = 0);
  void serializeArgs(Packet& p) override;
  void execute() override;

  uint32_t callFlags;
  uint32_t nestedFlags;
};

class TestServer : public Server {
public:
  explicit TestServer(int maxConnections = 4, double stepPeriod = 0.05)
      : Server("QZ5", 3.72, "host", 0, stepPeriod, maxConnections) {}
  RootObject* createRootObject() override { return new TestRoot(); }
};

// Hands `from`'s outgoing commands to `to` (as `to`'s active role) and clears them.
void deliverCommands(NetRole* from, NetRole* to, Node* source = nullptr);
// "uid:class:parentUID:value" of every registered object, in UID order.
std::vector<std::string> describeObjects(NetRole* role);
