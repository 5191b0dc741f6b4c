// Recordings of network games, played through a role's own ticks: the header restores the
// role's host UID, step period and shared generator; records are executed one per network step
// on their recorded spacing (F11 skips ahead); files that are empty, cut short or corrupt end
// the playback with at most one WARNING; NetRecorder writes what a playback client replays, up
// to a whole recorded game between a server and a client.
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/LittleEndian.h"
#include "engine/RuntimeClassManager.h"
#include "input/QovInput.h"
#include "net/Client.h"
#include "net/NetConnection.h"
#include "net/NetPlayback.h"
#include "net/NetRecorder.h"
#include "support/InputFixture.h"
#include "support/NetPeers.h"
#include "support/RecordFiles.h"

namespace {

// A counter at 2^20 Hz: engine times of whole sixteenths of a second are exact.
class BinaryClock : public TimeKeeper::Clock {
public:
  static constexpr int64_t HZ = int64_t(1) << 20;
  bool queryPerformanceFrequency(int64_t* f) override {
    *f = HZ;
    return true;
  }
  bool queryPerformanceCounter(int64_t* c) override {
    *c = counts;
    return true;
  }
  uint32_t timeGetTime() override { return uint32_t(counts * 1000 / HZ); }
  void sleep(uint32_t) override {}
  int64_t counts = 0;
};

constexpr double STEP = 1.0 / 16.0;
constexpr uint32_t FILE_HOST_UID = 0xA1B2C3D4;
constexpr double FILE_PERIOD = 0.125;

void putDouble(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  putLE32(p, uint32_t(bits));
  putLE32(p + 4, uint32_t(bits >> 32));
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A recording built byte by byte, so that any field can be spoiled.
struct RecordingBytes {
  explicit RecordingBytes(const NetRandom& random) : bytes(NetPlayback::HEADER_SIZE, 0) {
    std::memcpy(bytes.data(), "QZ5", 4);
    std::memcpy(bytes.data() + NetPlayback::NAME_SIZE, "3.72", 5);
    putLE32(bytes.data() + NetPlayback::HOST_UID_OFFSET, FILE_HOST_UID);
    putDouble(bytes.data() + NetPlayback::PERIOD_OFFSET, FILE_PERIOD);
    putLE32(bytes.data() + NetPlayback::RANDOM_SIZE_OFFSET, 2500);
    uint8_t* state = bytes.data() + NetPlayback::RANDOM_OFFSET;
    for (int i = 0; i < NetRandom::N; i++) putLE32(state + 4 * i, random.state[i]);
    putLE32(state + 4 * NetRandom::N, uint32_t(random.index));
  }
  RecordingBytes& record(double time, const Bytes& data) {
    size_t at = bytes.size();
    bytes.resize(at + 12);
    putDouble(bytes.data() + at, time);
    putLE32(bytes.data() + at + 8, uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  void write(const std::string& path) const { writeBytes(path, bytes); }
  Bytes bytes;
};

NetRandom fileRandom() {
  NetRandom r;
  r.seed(20240611);
  for (int i = 0; i < 3; i++) r.next();
  return r;
}

// A command stream that creates a Gadget under the given UID.
Bytes spawnGadget(int32_t uid) {
  Packet p;
  uint8_t code = NetRole::SPAWNNAMED;
  p.doBit(code, 0);
  p.doBit(code, 1);
  RuntimeClass* c = &Gadget::classRecord;
  p.doClassID(c);
  p.doUInt(uid);
  return contentOf(p);
}

// A playback client that keeps the contents of every packet its ticks hand to processPacket.
class ViewerClient : public Client {
public:
  ViewerClient() : Client("QZ5", 3.72, "viewer", NetHost::GAME_TYPE_PLAYBACK, 0.05) {}
  void processPacket(Packet* p) override {
    executed.emplace_back(p->getBuffer(), p->getBuffer() + p->getSize());
    Client::processPacket(p);
  }
  std::vector<Bytes> executed;
};

// A game client that starts recording once the server has accepted it (its host UID is known
// then, and no packet has been processed yet).
class RecordingClient : public Client {
public:
  explicit RecordingClient(const std::string& file)
      : Client("QZ5", 3.72, "pilot", 0, 0.05), file(file) {}
  void onConnect(Node* node) override {
    Client::onConnect(node);
    recorder = new NetRecorder(file);
    recorder->writeHeader(hostUID, stepPeriod, netRandom);
  }
  void processPacket(Packet* p) override {
    processed++;
    Client::processPacket(p);
  }
  std::string file;
  int processed = 0;
};

class NetPlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    qov->timeKeeper = new TimeKeeper(clock);
    qov->input = input.start();
    callLog().clear();
    newClient();
  }
  void TearDown() override {
    delete client;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
  }

  // A fresh playback client with fields of its own (a role plays one recording only).
  void newClient() {
    delete client;
    client = new ViewerClient();
    client->hostUID = 0x11111111;
    client->netRandom.seed(5);
    ownRandom = client->netRandom;
    THEROLE = nullptr;
  }
  std::string path(const std::string& name = "crash.QZ5.net") { return input.engine.folder() + "/" + name; }
  // A new time keeper at engine time 0 (the time keeper never goes back).
  void restartClock() {
    delete qov->timeKeeper;
    clock.counts = 0;
    qov->timeKeeper = new TimeKeeper(clock);
  }
  void setTime(double t) {
    clock.counts = qov->timeKeeper->counterStart + int64_t(std::llround(t * BinaryClock::HZ));
  }
  double now() { return qov->timeKeeper->getTime(); }
  // One frame of the given length ending at engine time t: the playback client ticks. True when
  // its tick executed a record.
  bool frameAt(double t, double dt = STEP) {
    setTime(t);
    qov->timer.prev = qov->timer.last;
    qov->timer.last += dt;
    size_t before = client->executed.size();
    client->tick(qov->timer.last, dt);
    return client->executed.size() > before;
  }
  bool keepsOwnFields() {
    return client->hostUID == 0x11111111 && client->stepPeriod == 0.05 &&
           std::memcmp(&client->netRandom, &ownRandom, sizeof(NetRandom)) == 0;
  }

  InputFixture input;
  BinaryClock clock;
  ViewerClient* client = nullptr;
  NetRandom ownRandom;
};

TEST_F(NetPlaybackTest, HeaderOnlyRecordingRestoresTheRoleAndFinishesAtTheFirstStep) {
  NetRandom random = fileRandom();
  RecordingBytes(random).write(path());
  client->startPlayback(path());

  EXPECT_EQ(client->hostUID, FILE_HOST_UID);
  EXPECT_EQ(client->stepPeriod, FILE_PERIOD);
  EXPECT_EQ(std::memcmp(&client->netRandom, &random, sizeof(NetRandom)), 0);
  EXPECT_EQ(client->netRandom.next(), random.next());
  EXPECT_EQ(client->quitReason, NetRole::QUIT_NONE);  // until the first network step
  EXPECT_FALSE(frameAt(STEP));
  EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  EXPECT_EQ(countOf(input.engine.logText(), "WARNING"), 0u);
}

// Frames of 1/16 s and the recorded step period of 1/8 s: the client's network steps fall in
// frames 0, 1, 3, 5, 7 ..., so a record due in an even frame runs in the next one.
TEST_F(NetPlaybackTest, RecordsFallDueOnTheirRecordedSpacingAndF11SkipsAhead) {
  struct Case {
    bool f11HeldAtFirstFeed;
    std::vector<int> expectedFrames;  // the frame (of 1/16 s from 7.0) that executes each record
  };
  const Case cases[] = {{false, {0, 9, 17}}, {true, {0, 1, 9}}};
  const std::vector<Bytes> records = {spawnGadget(10), spawnGadget(11), spawnGadget(12)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f11HeldAtFirstFeed);
    RecordingBytes(fileRandom()).record(100.0, records[0]).record(100.5, records[1]).record(101.0, records[2]).write(path());
    newClient();
    restartClock();
    setTime(7.0);
    client->startPlayback(path());
    std::vector<int> frames;
    for (int frame = 0; frame < 40 && client->quitReason == NetRole::QUIT_NONE; frame++) {
      qov->input->keys[QovInput::KEY_F11] = c.f11HeldAtFirstFeed && frame == 0 ? 0x80 : 0;
      if (frameAt(7.0 + frame * STEP)) frames.push_back(frame);
    }
    EXPECT_EQ(frames, c.expectedFrames);
    EXPECT_EQ(client->executed, records);
    for (int32_t uid : {10, 11, 12}) EXPECT_NE(client->findObject(uid), nullptr) << uid;
    EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  }
  EXPECT_EQ(countOf(input.engine.logText(), "WARNING"), 0u);
}

TEST_F(NetPlaybackTest, OneRecordRunsAtTheFirstStepWhichAlsoFinishes) {
  RecordingBytes(fileRandom()).record(3.0, {}).write(path());
  setTime(1.0);
  client->startPlayback(path());
  ASSERT_TRUE(frameAt(1.0 + STEP));
  EXPECT_EQ(client->executed, std::vector<Bytes>{Bytes{}});  // a record of length 0 is an empty packet
  EXPECT_FALSE(client->bNeedPostSpawn);                      // the client took it as its first message
  EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  EXPECT_TRUE(client->objectMap.empty());
}

// Every damaged file ends the playback cleanly; the header's own failures leave the role's
// fields as they were.
TEST_F(NetPlaybackTest, DamagedRecordingsEndThePlaybackWithOneWarning) {
  NetRandom random = fileRandom();
  // Empty records: what they execute is not the point here.
  auto valid = [&] { return RecordingBytes(random).record(1.0, {}).record(1.5, {}); };
  auto headerWith = [&](int offset, const Bytes& value) {
    RecordingBytes r = valid();
    std::copy(value.begin(), value.end(), r.bytes.begin() + offset);
    return r.bytes;
  };
  auto cut = [&](size_t size) {
    Bytes b = valid().bytes;
    b.resize(size);
    return b;
  };
  Bytes indexOut(4);
  putLE32(indexOut.data(), 700);
  Bytes size2496(4);
  putLE32(size2496.data(), 2496);
  Bytes periodZero(8, 0);
  Bytes periodNaN(8);
  putDouble(periodNaN.data(), NAN);
  Bytes hugeLength(4);
  putLE32(hugeLength.data(), 0x80000000u);
  const size_t firstRecord = NetPlayback::HEADER_SIZE;
  const size_t secondRecord = firstRecord + 12;
  Bytes dataCut = RecordingBytes(random).record(1.0, {7, 7}).bytes;
  dataCut.pop_back();

  struct Case {
    const char* what;
    std::optional<Bytes> file;  // none: no file at all
    bool headerAccepted;
    int recordsExecuted;
    int warnings;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, false, 0, 1},
      {"empty file", Bytes{}, false, 0, 1},
      {"header cut short", cut(100), false, 0, 1},
      {"header without its last byte", cut(firstRecord - 1), false, 0, 1},
      {"name with a fourth character", headerWith(0, {'Q', 'Z', '5', 'X'}), false, 0, 1},
      {"name without its zero", headerWith(0, Bytes(32, 'Q')), false, 0, 1},
      {"name with bytes after its zero", headerWith(4, {'x', 'y', 'z'}), true, 2, 0},
      {"older version", headerWith(NetPlayback::NAME_SIZE, {'3', '.', '7', '1'}), false, 0, 1},
      {"random size 2496", headerWith(NetPlayback::RANDOM_SIZE_OFFSET, size2496), false, 0, 1},
      {"random index out of range", headerWith(NetPlayback::RANDOM_OFFSET + 2496, indexOut), false, 0, 1},
      {"step period zero", headerWith(NetPlayback::PERIOD_OFFSET, periodZero), false, 0, 1},
      {"step period not a number", headerWith(NetPlayback::PERIOD_OFFSET, periodNaN), false, 0, 1},
      {"first time stamp cut short", cut(firstRecord + 3), true, 0, 1},
      {"file ends after a time stamp", cut(firstRecord + 8), true, 0, 1},
      {"record length cut short", cut(firstRecord + 10), true, 0, 1},
      {"record data cut short", dataCut, true, 0, 1},
      {"record longer than the file", headerWith(firstRecord + 8, hugeLength), true, 0, 1},
      {"next time stamp cut short", cut(secondRecord + 5), true, 1, 1},
      {"ends after the first record", cut(secondRecord), true, 1, 0},
  };
  int warningsBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path().c_str());
    if (c.file) writeBytes(path(), *c.file);
    newClient();
    restartClock();
    setTime(2.0);
    client->startPlayback(path());
    EXPECT_EQ(keepsOwnFields(), !c.headerAccepted);
    for (int frame = 0; frame < 40 && client->quitReason == NetRole::QUIT_NONE; frame++) frameAt(2.0 + frame * STEP);
    EXPECT_EQ(int(client->executed.size()), c.recordsExecuted);
    EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
    std::string log = input.engine.logText();
    int warnings = static_cast<int>(countOf(log, "WARNING"));
    EXPECT_EQ(warnings - warningsBefore, c.warnings) << log;
    warningsBefore = warnings;
  }
}

// A server's full state and one step of its commands, recorded and played into a playback
// client, give the client the server's objects.
TEST_F(NetPlaybackTest, RecorderWritesWhatAPlaybackClientReplays) {
  qov->network->bEmulateLocalhost = true;
  TestServer* server = new TestServer(4, FILE_PERIOD);
  server->connection = new NetConnection(NetAddress(NetConnection::LOOPBACK_IP, 0));
  server->bOwnsConnection = true;
  server->start();
  server->outgoingPacket.clear();
  THEROLE = nullptr;

  {
    NetRecorder recorder(path());
    recorder.writeHeader(server->hostUID, server->stepPeriod, server->netRandom);
    Packet state;
    withRole(server, [&] { server->writeFullState(&state); });
    state.time = 50.0;
    state.rewindToRead();  // a received message: recorded with its size
    recorder.recordPacket(&state);
    withRole(server, [&] {
      Gadget* g = new Gadget();
      server->registerObject(g, 0);
      server->root->rpc_addChild(g);
      g->rpc_setValue(42);
    });
    server->outgoingPacket.time = 50.25;
    recorder.recordPacket(&server->outgoingPacket);  // still being written: its written bytes
    EXPECT_FALSE(std::ifstream(path()).good()) << "the recording appears only when finished";
    EXPECT_TRUE(recorder.finish());
  }
  EXPECT_FALSE(std::ifstream(path() + ".tmp").good());

  setTime(3.0);
  client->startPlayback(path());
  EXPECT_EQ(client->hostUID, server->hostUID);
  EXPECT_EQ(client->stepPeriod, FILE_PERIOD);
  EXPECT_EQ(std::memcmp(&client->netRandom, &server->netRandom, sizeof(NetRandom)), 0);
  std::vector<int> frames;
  for (int frame = 0; frame < 20 && client->quitReason == NetRole::QUIT_NONE; frame++)
    if (frameAt(3.0 + frame * STEP)) frames.push_back(frame);
  // The second record is due in frame 4, which has no network step (period 1/8 s).
  EXPECT_EQ(frames, (std::vector<int>{0, 5}));
  EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  EXPECT_EQ(describeObjects(client), describeObjects(server));
  EXPECT_EQ(describeObjects(client).size(), 2u);
  delete server;
}

// A game between a server and a client over the emulated network, recorded by the client from
// its acceptance on, then replayed through startPlayback and the ticks of a playback client: the
// viewer executes every recorded packet and ends with the client's objects, host UID and shared
// random sequence, and with quit reason 4.
TEST_F(NetPlaybackTest, RecordedGameReplaysToTheSameObjectsAndRandomSequence) {
  qov->network->bEmulateLocalhost = true;
  auto endpoint = [] { return new NetConnection(NetAddress(NetConnection::LOOPBACK_IP, 0)); };
  TestServer* server = new TestServer(4, 0.05);
  server->connection = endpoint();
  server->bOwnsConnection = true;
  server->start();
  RecordingClient* player = new RecordingClient(path());
  player->connection = endpoint();
  player->bOwnsConnection = true;
  player->start(server->connection->address);

  constexpr double FRAME = 1.0 / 64.0;
  double t = 10.0;
  auto gameFrames = [&](int n) {
    for (int i = 0; i < n; i++) {
      t += FRAME;
      setTime(t);
      qov->timer.prev = qov->timer.last;
      qov->timer.last += FRAME;
      server->tick(qov->timer.last, FRAME);
      player->tick(qov->timer.last, FRAME);
    }
  };
  for (int i = 0; i < 100 && player->bNeedPostSpawn; i++) gameFrames(1);
  ASSERT_FALSE(player->bNeedPostSpawn) << "the client never received the server's state";
  ASSERT_NE(player->recorder, nullptr);

  // Events in separate network steps: a new replicated object, its values, and children whose
  // values are drawn from the shared generator on each side.
  Gadget* gadget = nullptr;
  withRole(server, [&] {
    gadget = new Gadget();
    server->registerObject(gadget, 0);
    server->root->rpc_addChild(gadget);
    gadget->rpc_setValue(42);
  });
  gameFrames(10);
  withRole(server, [&] { gadget->rpc_spawnChild(); });
  gameFrames(10);
  withRole(server, [&] {
    gadget->rpc_spawnChild();
    gadget->rpc_setValue(7);
  });
  gameFrames(20);

  const std::vector<std::string> played = describeObjects(player);
  ASSERT_EQ(played, describeObjects(server));
  ASSERT_EQ(played.size(), 4u);  // root, gadget and its two children
  const uint32_t playerUID = player->hostUID;
  const int recordCount = player->processed;
  NetRandom playerRandom = player->netRandom;
  delete player;  // the role's end finishes the recording
  ASSERT_TRUE(std::ifstream(path()).good());

  client->startPlayback(path());
  EXPECT_EQ(client->hostUID, playerUID);
  for (int i = 0; i < 1000 && client->quitReason == NetRole::QUIT_NONE; i++) {
    t += FRAME;
    frameAt(t, FRAME);
  }
  EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  EXPECT_EQ(int(client->executed.size()), recordCount);
  EXPECT_EQ(describeObjects(client), played);
  std::vector<uint32_t> expected, replayed, served;
  for (int i = 0; i < 8; i++) {
    expected.push_back(playerRandom.next());
    replayed.push_back(client->netRandom.next());
    served.push_back(server->netRandom.next());
  }
  EXPECT_EQ(replayed, expected);
  EXPECT_EQ(served, expected);
  EXPECT_EQ(countOf(input.engine.logText(), "WARNING"), 0u);
  delete server;
}

TEST_F(NetPlaybackTest, RecorderThatCannotWriteReportsFailureAndKeepsTheOldRecording) {
  RecordingBytes(fileRandom()).write(path());
  std::string before = readWholeFile(path());
  {
    NetRecorder recorder(path("missing-folder/crash.QZ5.net"));
    EXPECT_EQ(recorder.file, nullptr);
    recorder.recordPacket(&client->outgoingPacket);
    EXPECT_FALSE(recorder.finish());
  }
  EXPECT_EQ(readWholeFile(path()), before);
  EXPECT_EQ(countOf(input.engine.logText(), "WARNING: Could not create the recording"), 1u);
}

// Seeded mutations of a valid recording, read by the player alone: every playback ends (F11
// held makes each record due at the next step) without reading outside its data.
TEST_F(NetPlaybackTest, FuzzedRecordingsAlwaysEnd) {
  RecordingBytes base(fileRandom());
  for (int i = 0; i < 6; i++) base.record(10.0 + i, Bytes(size_t(i * 7), uint8_t(i)));
  std::mt19937 rng(1234);
  qov->input->keys[QovInput::KEY_F11] = 0x80;
  for (int iteration = 0; iteration < 1500; iteration++) {
    Bytes file = base.bytes;
    int edits = 1 + int(rng() % 4);
    const size_t from = NetPlayback::HEADER_SIZE - 80;  // the generator's index and the records
    for (int e = 0; e < edits && file.size() > from + 4; e++) {
      size_t at = from + rng() % (file.size() - from);
      switch (rng() % 4) {
        case 0: file[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: file[at] = uint8_t(rng()); break;
        case 2: file.resize(at); break;
        default: putLE32(file.data() + std::min(at, file.size() - 4), uint32_t(rng())); break;
      }
    }
    writeBytes(path(), file);
    setTime(1.0);
    auto playback = std::make_unique<NetPlayback>(path());
    uint32_t uid = 0;
    double period = 0.0;
    NetRandom r;
    playback->playbackHeader(uid, period, r);
    int steps = 0;
    for (; steps < 12 && !playback->bFinished; steps++) {
      setTime(1.0 + steps * STEP);
      std::unique_ptr<Packet> p(playback->feed());
      if (p) {
        ASSERT_LE(p->getSize(), int(file.size()));
      }
    }
    ASSERT_TRUE(playback->bFinished) << "iteration " << iteration;
  }
}

}  // namespace
