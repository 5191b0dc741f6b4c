/*
 * Runs remote calls between one server role and one client role that share a process, and checks
 * who runs a call, who sends it and which bytes travel. withRole makes a role the active one while
 * a call is made; the call then runs locally, goes into that role's outgoingPacket, or both.
 * deliverCommands carries the packet's commands to the other role. callLog, shared by both roles,
 * records the gadget calls with a prefix for the side that ran them.
 */
#include <algorithm>

#include "engine/PropertyContainer.h"
#include "engine/RuntimeClassManager.h"
#include "net/ClientScope.h"
#include "net/Node.h"
#include "net/QovBaseCalls.h"
#include "net/ServerScope.h"
#include "support/NetPeers.h"

namespace {

// Class IDs are assigned at run time, so the expected bytes look them up by name. An unknown name
// gives -1.
int classIdOf(const char* name) {
  for (RuntimeClass* c : RuntimeClassManager::getInstance()->classArray)
    if (c->name == name) return c->classID;
  return -1;
}

// A server role and a client role with the same tree: root (UID 1), gadgets 40 and 41.
class RPCTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The class manager outlives a single test, so the IDs are assigned only if no earlier test
    // has done it.
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    callLog().clear();
    client = new NetRole(0, "QZ5", 3.72, "c", 0.05, false);
    server = new NetRole(0, "QZ5", 3.72, "s", 0.05, true);
    // Fixes the UIDs the tests rely on: a becomes 40, b becomes 41 and the next object 42.
    server->nextObjectUID = 40;
    withRole(server, [&] {
      server->registerObject(new TestRoot(), 1);
      a = new Gadget();
      b = new Gadget();
      server->registerObject(a, 0);
      server->registerObject(b, 0);
      server->root->appendChild(a);
      server->root->appendChild(b);
      // Drops whatever the set-up has queued, so the client receives the tree once, from the full
      // state written next.
      server->outgoingPacket.clear();
      server->writeFullState(nullptr);
    });
    deliverCommands(server, client);
    // The client's copies are separate objects; they are found through the UIDs they share with a
    // and b.
    ca = static_cast<Gadget*>(client->findObject(40));
    cb = static_cast<Gadget*>(client->findObject(41));
  }
  void TearDown() override {
    // The roles go before the network service they were created under.
    delete server;
    delete client;
    delete qov->network;
    qov->network = nullptr;
  }
  bool logged(const std::string& line) {
    return std::find(callLog().begin(), callLog().end(), line) != callLog().end();
  }

  TestEngine engine;
  NetRole* server = nullptr;
  NetRole* client = nullptr;
  Gadget *a = nullptr, *b = nullptr, *ca = nullptr, *cb = nullptr;
};

TEST_F(RPCTest, PeersStartWithTheSameTree) {
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(describeObjects(server), describeObjects(client));
  EXPECT_EQ(client->nextObjectUID, 42);
  EXPECT_EQ(ca->parent, client->root);
}

TEST_F(RPCTest, FlagMatrixDecidesWhatIsSentAndRun) {
  // Read from the rows: flags 2 run on clients, 3 on both sides, 5 on the server. A server sends 2
  // and 3, a client sends 5, and neither sends anything while it executes a received call. For
  // example, flags 3 on a server are sent and run, but inside a received call they are only run.
  struct Case {
    bool onServer;
    bool executing;  // the role's flag of the other side is set (inside a received call)
    uint32_t flags;
    bool sent;
    bool run;
  } cases[] = {
      {true, false, 2, true, false},  {true, false, 3, true, true},   {true, false, 5, false, true},
      {true, true, 2, false, false},  {true, true, 3, false, true},   {true, true, 5, false, true},
      {false, false, 2, false, true}, {false, false, 5, true, false}, {false, true, 2, false, true},
      {false, true, 3, false, true},  {false, true, 5, false, false},
  };
  for (const Case& c : cases) {
    NetRole* role = c.onServer ? server : client;
    Gadget* target = c.onServer ? a : ca;
    callLog().clear();
    role->outgoingPacket.clear();
    withRole(role, [&] {
      role->bExecutesOnClient = c.onServer && c.executing;
      role->bExecutesOnServer = !c.onServer && c.executing;
      FlagCall(c.flags, target).call();
      // Both flags are reset while the role is still active, so one case cannot affect the next.
      role->bExecutesOnClient = role->bExecutesOnServer = false;
    });
    SCOPED_TRACE(testing::Message() << "server " << c.onServer << " executing " << c.executing
                                    << " flags " << c.flags);
    EXPECT_EQ(role->outgoingPacket.getSize() > 0, c.sent);
    EXPECT_EQ(callLog().size(), c.run ? 1u : 0u);
  }
}

TEST_F(RPCTest, ClientOriginatingAServerCallIsFatal) {
  QovBase plain;
  // Registered by hand on the client alone. The object lives on the stack, so it has to be
  // unregistered before the test returns.
  client->registerObject(&plain, 77);
  try {
    withRole(client, [&] { plain.rpc_setState(3); });
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("Can't call 'QovBase::rpc_setState' client-side."),
              std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("RPC::executeRemotely"), std::string::npos);
  }
  client->unregisterObject(&plain);
  // The error is raised before the call takes effect, so the state keeps its default.
  EXPECT_EQ(plain.state, 0);
}

TEST_F(RPCTest, NestedCallsRunButAreNotSentAgain) {
  withRole(server, [&] { FlagCall(3, a, 3).call(); });
  EXPECT_EQ(callLog(), (std::vector<std::string>{"S flags3", "S flags3"}));
  // Two runs but one send: the inner call happens while the outer one executes.
  EXPECT_EQ(server->rpcCount[FlagCall::classRecord.classID], 1);
  callLog().clear();
  deliverCommands(server, client);
  // The single command received makes the client run the outer call, which starts the inner one
  // there too. Sending both would run the inner call twice.
  EXPECT_EQ(callLog(), (std::vector<std::string>{"C0 flags3", "C0 flags3"}));
  EXPECT_EQ(client->outgoingPacket.getSize(), 0);
}

TEST_F(RPCTest, ServerRunningAClientRequestSendsItsNestedCallsToClients) {
  Node owner;
  // The sender's UID equals the gadget's ownerHostUID, so the request comes from the gadget's
  // owner.
  owner.nodeUID = a->ownerHostUID = 12;
  withRole(client, [&] { ca->rpc_requestValue(9); });
  EXPECT_TRUE(callLog().empty());  // flags 5: sent, not run on the client
  deliverCommands(client, server, &owner);
  // The request runs on the server, and the setValue it makes inside runs there as well and is
  // queued for the clients, which brings 9 back to ca.
  EXPECT_EQ(callLog(), (std::vector<std::string>{"S requestValue 9", "S setValue 9"}));
  EXPECT_EQ(a->value, 9);
  deliverCommands(server, client);
  EXPECT_EQ(ca->value, 9);
  EXPECT_TRUE(logged("C0 setValue 9"));
}

TEST_F(RPCTest, ScopeGuardsClearOnlyTheirOwnSidesFlag) {
  // Both flags are set first. On a client, ServerScope leaves them alone and reports isClient,
  // while ClientScope clears bExecutesOnServer until the block ends.
  withRole(client, [&] {
    client->bExecutesOnServer = client->bExecutesOnClient = true;
    {
      ServerScope s;
      EXPECT_TRUE(s.isClient);
      EXPECT_TRUE(client->bExecutesOnClient);
      ClientScope c;
      EXPECT_FALSE(c.isServer);
      EXPECT_FALSE(client->bExecutesOnServer);
    }
    EXPECT_TRUE(client->bExecutesOnServer);
    client->bExecutesOnServer = client->bExecutesOnClient = false;
  });
  withRole(server, [&] {
    // The mirror case: on a server ClientScope changes nothing, and ServerScope clears
    // bExecutesOnClient and restores it at the end of the block.
    server->bExecutesOnClient = true;
    {
      ClientScope c;
      EXPECT_TRUE(c.isServer);
      ServerScope s;
      EXPECT_FALSE(s.isClient);
      EXPECT_FALSE(server->bExecutesOnClient);
      FlagCall(2, a).call();  // sent to the clients despite the executing call
    }
    EXPECT_TRUE(server->bExecutesOnClient);
    server->bExecutesOnClient = false;
  });
  EXPECT_GT(server->outgoingPacket.getSize(), 0);
}

TEST_F(RPCTest, AddChildWireFormAndEffectOnBothPeers) {
  withRole(server, [&] { a->rpc_addChild(b); });
  EXPECT_EQ(b->parent, a);
  // After the class ID come the UID of the object called, 40, and that of the argument, 41.
  Bytes expected = wire({{0x03}, classIdBytes(classIdOf("rpc_addChild")), {40, 41}});
  EXPECT_EQ(contentOf(server->outgoingPacket), expected);
  deliverCommands(server, client);
  EXPECT_EQ(cb->parent, ca);
  withRole(server, [&] { a->rpc_removeChild(b); });
  deliverCommands(server, client);
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_EQ(cb->parent, nullptr);
  // Hangs both copies under their roots again, as SetUp left them.
  server->root->appendChild(b);
  client->root->appendChild(cb);
}

TEST_F(RPCTest, StateCallsWireFormsAndEffects) {
  // A goal set beforehand shows that rpc_setState changes the state and leaves a planned change
  // alone.
  a->stateGoto = 5;
  withRole(server, [&] { a->rpc_setState(-3); });
  Bytes expected = wire({{0x03}, classIdBytes(classIdOf("rpc_setState")), {40, 0x43}});
  EXPECT_EQ(contentOf(server->outgoingPacket), expected);
  EXPECT_EQ(a->state, -3);
  EXPECT_EQ(a->stateGoto, 5);  // the value alone
  deliverCommands(server, client);
  EXPECT_EQ(ca->state, -3);

  withRole(server, [&] { a->rpc_setStateDelayed(7, 2.0); });
  // After UID 40 come the goal 7 and the delay 2.0 as a 16-bit float, low byte first: 00 40.
  Bytes delayed = wire({{0x03}, classIdBytes(classIdOf("rpc_setStateDelayed")), {40, 0x07, 0x00, 0x40}});
  EXPECT_EQ(contentOf(server->outgoingPacket), delayed);
  deliverCommands(server, client);
  EXPECT_DOUBLE_EQ(a->stateLeft, 2.0);
  EXPECT_EQ(a->state, -3);
  // The client gets a huge stateLeft in place of 2.0, so its own countdown does not end after two
  // seconds as the server's does.
  EXPECT_DOUBLE_EQ(ca->stateLeft, 999999.0);
  EXPECT_EQ(ca->stateGoto, 7);
  a->StateBase::tick(0, 2.0);
  EXPECT_EQ(a->state, 7);

  // A nonzero time makes the two outcomes distinguishable: an ignored call leaves 1.5, while the
  // change to 8 takes effect at once and resets it to 0.
  ca->timeInState = a->timeInState = 1.5;
  withRole(server, [&] { a->rpc_setStateDelayed(7, 0.0); });  // already the goal: nothing
  EXPECT_DOUBLE_EQ(a->timeInState, 1.5);
  withRole(server, [&] { a->rpc_setStateDelayed(8, 0.0); });
  deliverCommands(server, client);
  EXPECT_EQ(ca->state, 8);
  EXPECT_DOUBLE_EQ(ca->timeInState, 0.0);
  EXPECT_EQ(a->state, 8);
}

TEST_F(RPCTest, PostHooksAndDestroyChildrenRunOnEveryPeer) {
  withRole(server, [&] {
    a->rpc_netPostReplicate();
    a->rpc_netPostSpawn();
  });
  deliverCommands(server, client);
  EXPECT_EQ(a->postReplicates, 1);
  EXPECT_EQ(ca->postSpawns, 1);
  EXPECT_EQ(ca->postReplicates, 2);  // the initial copy, then the call
  // Each peer creates the child itself when it runs the call; the equal object descriptions show
  // that both gave it the same UID.
  withRole(server, [&] { a->rpc_spawnChild(); });
  deliverCommands(server, client);
  ASSERT_NE(a->firstChild, nullptr);
  EXPECT_EQ(describeObjects(server), describeObjects(client));
  withRole(server, [&] { a->rpc_destroyChildren(); });
  deliverCommands(server, client);
  EXPECT_EQ(a->firstChild, nullptr);
  EXPECT_EQ(ca->firstChild, nullptr);
  EXPECT_EQ(describeObjects(server), describeObjects(client));
}

TEST_F(RPCTest, DestroyOfARegisteredObjectDeletesItsSubtreeOnEveryPeer) {
  Gadget* inner = new Gadget();
  withRole(server, [&] {
    server->registerObject(inner, 0);
    a->rpc_addChild(inner);
  });
  deliverCommands(server, client);
  // Deletes a and, with it, inner. The pointers are invalid from here on, so the checks look
  // objects up by UID.
  withRole(server, [&] { a->destroy(); });
  // One command is enough for the subtree: it is called on the root, UID 1, with 40 as argument,
  // and each peer removes the children, here UID 42, itself.
  Bytes expected = wire({{0x03}, classIdBytes(classIdOf("rpc_netDelete")), {1, 40}});
  EXPECT_EQ(contentOf(server->outgoingPacket), expected);
  deliverCommands(server, client);
  for (NetRole* role : {server, client}) {
    EXPECT_EQ(role->findObject(40), nullptr);
    EXPECT_EQ(role->findObject(42), nullptr);
    EXPECT_NE(role->findObject(41), nullptr);
  }
  EXPECT_EQ(describeObjects(server), describeObjects(client));
}

TEST_F(RPCTest, ReceivedDeleteOfAnUnknownObjectIsIgnoredAndOfTheRootRefused) {
  Bytes id = classIdBytes(classIdOf("rpc_netDelete"));
  // Two deletes in one packet: 99 does not exist, 41 does. Skipping the first without an error
  // lets the second be read.
  std::unique_ptr<Packet> unknown(readerOf(wire({{0x0F}, id, {1, 99}, id, {1, 41}})));
  withRole(client, [&] { client->processPacket(unknown.get()); });
  EXPECT_FALSE(unknown->hasError());
  EXPECT_EQ(client->findObject(41), nullptr);  // the command after it still ran
  std::unique_ptr<Packet> root(readerOf(wire({{0x03}, id, {1, 1}})));
  withRole(client, [&] { client->processPacket(root.get()); });
  EXPECT_TRUE(root->hasError());
  EXPECT_NE(client->findObject(1), nullptr);
}

TEST_F(RPCTest, SeedCallGivesEveryPeerTheSameSequence) {
  withRole(server, [&] { static_cast<RootObject*>(server->root)->rpc_seedRandom(0xDEADBEEF); });
  // The seed travels low byte first, after the root's UID 1.
  Bytes expected = wire({{0x03}, classIdBytes(classIdOf("rpc_seedRandom")), {1, 0xEF, 0xBE, 0xAD, 0xDE}});
  EXPECT_EQ(contentOf(server->outgoingPacket), expected);
  deliverCommands(server, client);
  for (int i = 0; i < 50; i++) EXPECT_EQ(server->netRandom.next(), client->netRandom.next());
}

TEST_F(RPCTest, RootPropertyListEndsWithTheRoleCounter) {
  PropertyContainer* list = nullptr;
  // Built while the server is the active role, since the last entry is taken from THEROLE. The
  // caller owns the list and deletes it below.
  withRole(server, [&] { list = server->root->createProperties(); });
  ASSERT_NE(list, nullptr);
  std::string text = list->toDebugString();
  EXPECT_NE(text.find("THEROLE->nextObjectUID"), std::string::npos) << text;
  EXPECT_GT(text.find("THEROLE->nextObjectUID"), text.find("StateBase"));
  delete list;
}

}  // namespace
