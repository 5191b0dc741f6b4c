/*
 * Runs a Client against a TestServer, or against a bare loopback endpoint that only counts what
 * arrives. Time moves only through frame(), which advances the manual clock and then ticks the
 * server and the client, so retries and timeouts are repeatable. The fixture installs the network
 * and time keeper in the global qov object and owns both hosts, which are deleted before those
 * globals. Results are read from the hosts' state, the engine log, the call log and the number of
 * waiting datagrams.
 */
#include <algorithm>

#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "input/QovInput.h"
#include "net/Client.h"
#include "net/NetConnection.h"
#include "net/Node.h"
#include "support/NetPeers.h"

namespace {

class ClientServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The manager is shared by all tests in the process, so class ids are assigned only if no
    // earlier test has done it.
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    qov->timeKeeper = new TimeKeeper(clock);
    callLog().clear();
  }
  void TearDown() override {
    // The hosts go first because deleting one can still send a disconnect notice, which needs the
    // network.
    delete client;
    delete server;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
  }
  // Port 0 asks for any free port; the tests read the real one back from the connection's address.
  NetConnection* endpoint() { return new NetConnection(NetAddress(NetConnection::LOOPBACK_IP, 0)); }
  void makeClient(int gameType, NetAddress to) {
    client = new Client("QZ5", 3.72, "one", gameType, 0.05);
    client->connection = endpoint();
    // Nothing in the fixture deletes the endpoint, so the client has to own it.
    client->bOwnsConnection = true;
    client->start(to);
  }
  // Datagrams waiting at the listening endpoint.
  int pending(NetConnection* listener) {
    // Receiving empties the queue, so each call counts only what arrived since the one before.
    int n = 0;
    while (listener->receiveRaw()) n++;
    return n;
  }
  // The server ticks first, so what the client sends in one frame is seen by the server in the
  // next.
  void frame(double dt) {
    advanceEngineClock(clock, dt);
    if (server) server->tick(qov->timer.last, dt);
    if (client) client->tick(qov->timer.last, dt);
  }

  TestEngine engine;
  ManualClock clock;
  TestServer* server = nullptr;
  Client* client = nullptr;
};

TEST_F(ClientServerTest, ConnectRequestsRepeatEveryRetryPeriodUntilAccepted) {
  std::unique_ptr<NetConnection> listener(endpoint());
  makeClient(0, listener->address);
  std::vector<int> sentAt;
  for (int frame = 1; frame <= 50; frame++) {  // t = 0.375 (frame 3) is exactly due: not yet
    // 0.125 and 0.25 are exact in binary, so the comparison with the due time has no rounding in
    // it.
    this->frame(0.125);
    if (pending(listener.get())) sentAt.push_back(frame);
  }
  static_assert(Client::RETRY_PERIOD == 0.25);
  std::vector<int> expected;
  // The first request leaves at 0.125 and the next is due at 0.375, but goes out only once that
  // time has passed, at 0.5 in frame 4. That gives frames 1, 4, 7 up to 49.
  for (int frame = 1; frame <= 50; frame += 3) expected.push_back(frame);
  EXPECT_EQ(sentAt, expected);
  // Called directly, with no server involved, to show that being connected ends the retries: the 3
  // s that follow span twelve retry periods.
  client->onConnect(nullptr);
  for (int frame = 0; frame < 30; frame++) this->frame(0.1);
  EXPECT_EQ(pending(listener.get()), 0);
}

TEST_F(ClientServerTest, PlaybackClientSendsNoRequests) {
  std::unique_ptr<NetConnection> listener(endpoint());
  makeClient(NetHost::GAME_TYPE_PLAYBACK, listener->address);
  for (int frame = 0; frame < 30; frame++) this->frame(0.1);
  EXPECT_EQ(pending(listener.get()), 0);
}

TEST_F(ClientServerTest, StartNeedsAConnection) {
  Client bare("QZ5", 3.72, "one", 0, 0.05);
  EXPECT_THROW(bare.start(NetAddress()), FatalError);
  TestServer lonely;
  EXPECT_THROW(lonely.start(), FatalError);
}

TEST_F(ClientServerTest, ServerGreetsNewcomerAndTellsTheRootAboutComingAndGoing) {
  server = new TestServer(2);
  server->connection = endpoint();
  server->bOwnsConnection = true;
  EXPECT_NE(server->hostUID, NetHost::CONTROL_MAGIC);
  server->start();
  EXPECT_TRUE(std::find(callLog().begin(), callLog().end(), "S start") != callLog().end());
  makeClient(0, server->connection->address);
  for (int i = 0; i < 200 && client->getConnectionCount() == 0; i++) frame(0.02);
  // Being connected comes before having the state, so some more frames let the initial state
  // arrive and be read.
  for (int i = 0; i < 20; i++) frame(0.02);
  ASSERT_EQ(client->getConnectionCount(), 1);
  EXPECT_NE(client->findObject(1), nullptr);
  EXPECT_FALSE(client->bNeedPostSpawn);
  EXPECT_NE(engine.logText().find("Server::onConnect(): Sending initial client state: "),
            std::string::npos);
  EXPECT_TRUE(std::find(callLog().begin(), callLog().end(), "S connected one") != callLog().end());

  delete server;  // the server's disconnect notice reaches the client
  // Keeps frame() from ticking the deleted server and TearDown() from deleting it again.
  server = nullptr;
  for (int i = 0; i < 20 && client->quitReason == 0; i++) frame(0.02);
  EXPECT_EQ(client->quitReason, NetRole::QUIT_DISCONNECTED);
  EXPECT_NE(engine.logText().find("SERVER stop"), std::string::npos);
}

// The full state goes to the newcomer only, and the log line gives its exact size.
TEST_F(ClientServerTest, InitialStateGoesToTheNewcomerAlone) {
  server = new TestServer(4);
  server->connection = endpoint();
  server->bOwnsConnection = true;
  server->start();
  Node* present = new Node(server);
  server->connections.appendChild(present);
  Node* newcomer = new Node(server);
  server->connections.appendChild(newcomer);
  std::unique_ptr<NetConnection> listener(endpoint());
  present->address = server->connection->address;
  newcomer->address = listener->address;
  Packet state(Packet::MODE_SKIP1);
  // Writes the same state beforehand, in the server's role, to learn the size the fragments and
  // the log line must show.
  withRole(server, [&] { server->writeFullState(&state); });
  ASSERT_GT(state.getSize(), 0);
  withRole(server, [&] { server->onConnect(newcomer); });
  EXPECT_EQ(present->sequenceOut, 0);
  // The integer division means that a state of exactly two full fragments takes three datagrams,
  // not two.
  EXPECT_EQ(newcomer->sequenceOut, state.getSize() / NetHost::MAX_FRAGMENT + 1);
  EXPECT_EQ(pending(listener.get()), newcomer->sequenceOut);
  EXPECT_NE(engine.logText().find(stringFormat("Server::onConnect(): Sending initial client state: %d bytes",
                                               state.getSize())),
            std::string::npos);
}

TEST_F(ClientServerTest, CtrlAltXIsTheEmergencyExit) {
  qov->input = new QovInput();
  std::unique_ptr<NetConnection> listener(endpoint());
  makeClient(0, listener->address);
  qov->input->modifiers = QovInput::MOD_CTRL_ALT;
  qov->input->keys[Client::KEY_X] = 0x80;
  qov->input->prevKeys[Client::KEY_X] = 0x80;  // held from before: nothing
  frame(0.02);
  EXPECT_EQ(client->quitReason, 0);
  // Only the previous state is cleared, so the key is now down and was up before: a fresh press.
  qov->input->prevKeys[Client::KEY_X] = 0;
  frame(0.02);
  EXPECT_EQ(client->quitReason, NetRole::QUIT_EMERGENCY);
  delete qov->input;
  qov->input = nullptr;
}

}  // namespace
