// Whole games in one process: a server and clients over the emulated queue or loopback UDP,
// driven through the engine clock, reach the same object maps and random sequences.
#include <algorithm>

#include "engine/RuntimeClassManager.h"
#include "net/Client.h"
#include "net/NetConnection.h"
#include "net/Node.h"
#include "support/NetPeers.h"

namespace {

// Seconds of engine time per frame: 50 frames make one second, so the frame limits below can be
// read as times.
constexpr double FRAME = 0.02;

// Holds one server and its clients and drives them all from one manual clock. Tests change the
// game through the server, then call settle until the clients have caught up.
class Game {
public:
  explicit Game(bool emulated) {
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    // Has to be set before attach, because a connection decides when it is constructed whether it
    // is emulated.
    qov->network->bEmulateLocalhost = emulated;
    qov->timeKeeper = new TimeKeeper(clock);
    callLog().clear();
    server = new TestServer(4);
    attach(server);
    server->start();
  }
  ~Game() {
    // Roles go first, taking the connections they own with them; the clock keeper and network
    // service they use go last.
    for (Client* c : clients) delete c;
    delete server;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
  }
  void attach(NetRole* role) {
    // Port 0 lets the connection choose its own port, which join later reads from the server. The
    // role owns the connection and deletes it.
    role->connection = new NetConnection(NetAddress(NetConnection::LOOPBACK_IP, 0));
    role->bOwnsConnection = true;
  }
  Client* join(const char* name) {
    Client* c = new Client("QZ5", 3.72, name, 0, 0.05);
    attach(c);
    c->start(NetAddress(NetConnection::LOOPBACK_IP, server->connection->address.getPort()));
    clients.push_back(c);
    return c;
  }
  void leave(Client* c) {
    // Taken off the list before the delete, so frame and the destructor do not touch it again.
    clients.erase(std::find(clients.begin(), clients.end(), c));
    delete c;
  }
  void frame() {
    // The clock moves first, so the server and all clients tick with the same new time.
    advanceEngineClock(clock, FRAME);
    server->tick(qov->timer.last, FRAME);
    for (Client* c : clients) c->tick(qov->timer.last, FRAME);
  }
  // Frames until every client holds the server's objects (bounded).
  bool settle(int maxFrames = 2000) {
    // The first eleven frames are not judged, so that a match from before the latest calls have
    // travelled does not count. The default limit of 2000 frames is 40 s of engine time.
    for (int i = 0; i < maxFrames; i++) {
      frame();
      if (i > 10 && inStep()) return true;
    }
    return false;
  }
  bool inStep() {
    // The server's map is the reference. A client must also have exactly one connection, so equal
    // maps alone are not enough.
    auto expected = describeObjects(server);
    for (Client* c : clients)
      if (c->getConnectionCount() != 1 || describeObjects(c) != expected) return false;
    return true;
  }
  void setLoss(double loss) {
    // Reaches the connections that exist now; a client that joins later starts without this loss.
    server->connection->simulatedLoss = loss;
    for (Client* c : clients) c->connection->simulatedLoss = loss;
  }
  Gadget* spawn(QovBase* parent) {
    Gadget* g = nullptr;
    // The gadget is registered first, because rpc_addChild sends its UID. The two hooks follow
    // once it has its place in the tree.
    withRole(server, [&] {
      g = new Gadget();
      server->registerObject(g, 0);
      parent->rpc_addChild(g);
      g->rpc_netPostReplicate();
      g->rpc_netPostSpawn();
    });
    return g;
  }
  // The next draws of every role's shared generator agree.
  bool sameRandom() {
    // Draws come from copies, so comparing does not advance the generators in use.
    NetRandom reference = server->netRandom;
    for (Client* c : clients) {
      NetRandom a = reference, b = c->netRandom;
      for (int i = 0; i < 20; i++)
        if (a.next() != b.next()) return false;
    }
    return true;
  }

  ManualClock clock;
  TestServer* server = nullptr;
  std::vector<Client*> clients;
};

// A scripted run: spawn, change, call, delete, a client joining mid-run and one leaving.
void playScript(Game& game) {
  // Each stage ends with settle, so a failure points to the step just before it.
  Client* first = game.join("one");
  ASSERT_TRUE(game.settle());
  Gadget* a = game.spawn(game.server->root);
  Gadget* b = game.spawn(a);
  withRole(game.server, [&] {
    a->rpc_setValue(17);
    b->rpc_setStateDelayed(4, 0.0);
    a->rpc_spawnChild();  // runs on every peer: same UID, same random draw
  });
  ASSERT_TRUE(game.settle());
  EXPECT_TRUE(game.sameRandom());

  Client* second = game.join("two");  // joins mid-run
  ASSERT_TRUE(game.settle());
  EXPECT_TRUE(game.sameRandom());  // the root reseeded everyone when the player connected
  // Saved now, since destroy deletes b and the lookups afterwards need its UID.
  const int32_t bUID = b->objectUID;
  withRole(game.server, [&] {
    b->destroy();
    a->rpc_spawnChild();
  });
  game.spawn(game.server->root);
  ASSERT_TRUE(game.settle());
  EXPECT_EQ(game.server->findObject(bUID), nullptr);
  EXPECT_EQ(second->findObject(bUID), nullptr);
  EXPECT_TRUE(game.sameRandom());

  game.leave(first);
  // Waits up to 400 frames, 8 s, for the server to drop the client. The spawn after it shows that
  // the game goes on for the one left.
  for (int i = 0; i < 400 && game.server->getConnectionCount() != 1; i++) game.frame();
  EXPECT_EQ(game.server->getConnectionCount(), 1);
  game.spawn(game.server->root);
  ASSERT_TRUE(game.settle());
  EXPECT_EQ(describeObjects(second), describeObjects(game.server));
  EXPECT_GE(describeObjects(second).size(), 5u);
}

TEST(ReplicationTest, ServerAndClientOverTheEmulatedQueue) {
  TestEngine engine;
  Game game(true);
  playScript(game);
  EXPECT_NE(engine.logText().find("Sending initial client state:"), std::string::npos);
}

TEST(ReplicationTest, ServerAndTwoLocalClients) {
  TestEngine engine;
  Game game(true);
  game.join("one");
  game.join("two");
  ASSERT_TRUE(game.settle());
  Gadget* g = game.spawn(game.server->root);
  withRole(game.server, [&] {
    g->rpc_setValue(3);
    g->rpc_clientNote(8);
  });
  ASSERT_TRUE(game.settle());
  EXPECT_TRUE(game.sameRandom());
  // The client-only call ran on both clients and not on the server.
  EXPECT_EQ(std::count_if(callLog().begin(), callLog().end(),
                          [](const std::string& s) { return s.find("clientNote 8") != std::string::npos; }),
            2);
  EXPECT_EQ(std::find(callLog().begin(), callLog().end(), "S clientNote 8"), callLog().end());
}

TEST(ReplicationTest, ServerAndClientOverLoopbackUDP) {
  TestEngine engine;
  Game game(false);
  ASSERT_FALSE(game.server->connection->bEmulated);
  playScript(game);
}

TEST(ReplicationTest, SameResultUnderInjectedLoss) {
  TestEngine engine;
  Game game(true);
  Client* c = game.join("one");
  ASSERT_TRUE(game.settle());
  // Set only after the join has settled, so the loss hits the calls and not the connecting.
  game.setLoss(0.2);
  for (int round = 0; round < 5; round++) {
    Gadget* g = game.spawn(game.server->root);
    withRole(game.server, [&] {
      g->rpc_setValue(round);
      g->rpc_spawnChild();
    });
  }
  // Allows 5000 frames, 100 s of engine time, as lost packets take longer to make up for.
  ASSERT_TRUE(game.settle(5000));
  EXPECT_EQ(describeObjects(c), describeObjects(game.server));
  EXPECT_TRUE(game.sameRandom());
}

TEST(ReplicationTest, ClientsRequestGoesThroughTheServer) {
  TestEngine engine;
  Game game(true);
  Client* c = game.join("one");
  ASSERT_TRUE(game.settle());
  Gadget* g = game.spawn(game.server->root);
  // Sets the owner directly on the server's object, without a call, so the client's copy is given
  // the same owner by hand below.
  withRole(game.server, [&] { g->ownerHostUID = c->hostUID; });
  ASSERT_TRUE(game.settle());
  Gadget* mine = static_cast<Gadget*>(c->findObject(g->objectUID));
  mine->ownerHostUID = c->hostUID;
  withRole(c, [&] { mine->rpc_requestValue(42); });
  // The client's own copy changes only when the server's setValue comes back, so reaching 42 here
  // proves the whole round trip, within 200 frames or 4 s.
  for (int i = 0; i < 200 && mine->value != 42; i++) game.frame();
  EXPECT_EQ(g->value, 42);
  EXPECT_EQ(mine->value, 42);
}

}  // namespace
