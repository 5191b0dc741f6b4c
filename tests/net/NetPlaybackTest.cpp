// Recordings of network games: the header restores the role's host UID, step period and shared
// generator; records are handed out one per network step on their recorded spacing (F11 skips
// ahead); files that are empty, cut short or corrupt end the playback with at most one WARNING;
// NetRecorder writes what NetPlayback plays.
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

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

class NetPlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    qov->timeKeeper = new TimeKeeper(clock);
    qov->input = input.start();
    callLog().clear();
    client = new Client("QZ5", 3.72, "viewer", NetHost::GAME_TYPE_PLAYBACK, 0.05);
    client->hostUID = 0x11111111;
    client->netRandom.seed(5);
    ownRandom = client->netRandom;
    THEROLE = nullptr;
  }
  void TearDown() override {
    playback.reset();
    delete client;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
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

  // What the role does at the start of a playback.
  void start(const std::string& file) {
    playback = std::make_unique<NetPlayback>(file);
    playback->playbackHeader(client->hostUID, client->stepPeriod, client->netRandom);
  }
  // One network step of a role with a playback: at most one due record is executed, and a
  // finished playback sets quit reason 4. Returns the contents executed (empty when none).
  std::optional<Bytes> networkStep() {
    std::unique_ptr<Packet> p(playback->feed());
    std::optional<Bytes> executed;
    if (p) {
      executed = Bytes(p->getBuffer(), p->getBuffer() + p->getSize());
      asRole(client, [&] { client->processPacket(p.get()); });
    }
    if (playback->bFinished) client->quitReason = NetRole::QUIT_PLAYBACK_FINISHED;
    return executed;
  }
  bool keepsOwnFields() {
    return client->hostUID == 0x11111111 && client->stepPeriod == 0.05 &&
           std::memcmp(&client->netRandom, &ownRandom, sizeof(NetRandom)) == 0;
  }

  InputFixture input;
  BinaryClock clock;
  Client* client = nullptr;
  NetRandom ownRandom;
  std::unique_ptr<NetPlayback> playback;
};

TEST_F(NetPlaybackTest, HeaderOnlyRecordingRestoresTheRoleAndFinishesAtTheFirstStep) {
  NetRandom random = fileRandom();
  RecordingBytes(random).write(path());
  start(path());

  EXPECT_EQ(client->hostUID, FILE_HOST_UID);
  EXPECT_EQ(client->stepPeriod, FILE_PERIOD);
  EXPECT_EQ(std::memcmp(&client->netRandom, &random, sizeof(NetRandom)), 0);
  EXPECT_EQ(client->netRandom.next(), random.next());
  EXPECT_FALSE(networkStep());
  EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  EXPECT_EQ(countOf(input.engine.logText(), "WARNING"), 0);
}

TEST_F(NetPlaybackTest, RecordsFallDueOnTheirRecordedSpacingAndF11SkipsAhead) {
  struct Case {
    bool f11HeldAtFirstFeed;
    std::vector<int> expectedSteps;  // the step (of 1/16 s from 7.0) that executes each record
  };
  const Case cases[] = {{false, {0, 8, 16}}, {true, {0, 1, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f11HeldAtFirstFeed);
    RecordingBytes(fileRandom()).record(100.0, {1}).record(100.5, {2}).record(101.0, {3}).write(path());
    client->quitReason = NetRole::QUIT_NONE;
    restartClock();
    setTime(7.0);
    start(path());
    std::vector<int> steps;
    for (int step = 0; step < 40 && client->quitReason == NetRole::QUIT_NONE; step++) {
      setTime(7.0 + step * STEP);
      qov->input->keys[QovInput::KEY_F11] = c.f11HeldAtFirstFeed && step == 0 ? 0x80 : 0;
      if (networkStep()) steps.push_back(step);
    }
    EXPECT_EQ(steps, c.expectedSteps);
    EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
  }
}

TEST_F(NetPlaybackTest, OneRecordRunsAtTheFirstStepWhichAlsoFinishes) {
  RecordingBytes(fileRandom()).record(3.0, {}).write(path());
  setTime(1.0);
  start(path());
  setTime(1.0 + STEP);
  std::optional<Bytes> executed = networkStep();
  ASSERT_TRUE(executed);
  EXPECT_TRUE(executed->empty());  // a record of length 0 is an empty packet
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
    client->hostUID = 0x11111111;
    client->stepPeriod = 0.05;
    client->netRandom = ownRandom;
    client->quitReason = NetRole::QUIT_NONE;
    restartClock();
    setTime(2.0);
    start(path());
    EXPECT_EQ(keepsOwnFields(), !c.headerAccepted);
    int executed = 0;
    for (int step = 0; step < 40 && client->quitReason == NetRole::QUIT_NONE; step++) {
      setTime(2.0 + step * STEP);
      if (networkStep()) executed++;
    }
    EXPECT_EQ(executed, c.recordsExecuted);
    EXPECT_EQ(client->quitReason, NetRole::QUIT_PLAYBACK_FINISHED);
    std::string log = input.engine.logText();
    int warnings = countOf(log, "WARNING");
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
    asRole(server, [&] { server->writeFullState(&state); });
    state.time = 50.0;
    state.rewindToRead();  // a received message: recorded with its size
    recorder.recordPacket(&state);
    asRole(server, [&] {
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
  start(path());
  EXPECT_EQ(client->hostUID, server->hostUID);
  EXPECT_EQ(client->stepPeriod, FILE_PERIOD);
  EXPECT_EQ(std::memcmp(&client->netRandom, &server->netRandom, sizeof(NetRandom)), 0);
  std::vector<int> steps;
  for (int step = 0; step < 20 && client->quitReason == NetRole::QUIT_NONE; step++) {
    setTime(3.0 + step * STEP);
    if (networkStep()) steps.push_back(step);
  }
  EXPECT_EQ(steps, (std::vector<int>{0, 4}));
  EXPECT_EQ(describeObjects(client), describeObjects(server));
  EXPECT_EQ(describeObjects(client).size(), 2u);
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
  EXPECT_EQ(countOf(input.engine.logText(), "WARNING: Could not create the recording"), 1);
}

// Seeded mutations of a valid recording: every playback ends (F11 held makes each record due
// at the next step) without reading outside its data.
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
    playback = std::make_unique<NetPlayback>(path());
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
