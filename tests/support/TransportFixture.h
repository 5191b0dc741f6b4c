#pragma once
// Engine with the network service, a time keeper on a hand-moved clock and the English text
// table, for the datagram transport: endpoints, peer nodes and UDP hosts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "language/Language.h"
#include "net/EmulatedPacket.h"
#include "net/NetConnection.h"
#include "net/NetHost.h"
#include "net/Node.h"
#include "net/QovNetwork.h"
#include "support/NetFixture.h"
#include "support/TestEngine.h"

// A performance counter in microseconds that moves only when told.
class StepClock : public TimeKeeper::Clock {
public:
  bool queryPerformanceFrequency(int64_t* f) override {
    *f = 1000000;
    return true;
  }
  bool queryPerformanceCounter(int64_t* c) override {
    *c = micros;
    return true;
  }
  uint32_t timeGetTime() override { return static_cast<uint32_t>(micros / 1000); }
  void sleep(uint32_t ms) override { micros += int64_t(ms) * 1000; }
  int64_t micros = 0;
};

// A host that records what reaches its hooks.
class RecordingHost : public NetHost {
public:
  RecordingHost(bool server, const std::string& player = "player", double ver = 3.72,
                const std::string& game = "QZ5")
      : NetHost(game, ver, player, 0, server) {}
  void onConnect(Node* node) override { connects.push_back(node); }
  void onDisconnect(Node* node) override { disconnects.push_back(node->name); }
  void onRename(Node* node) override { renames.push_back(node->name); }
  void processPacket(Packet* message) override {
    messages.emplace_back(message->getBuffer(), message->getBuffer() + message->getSize());
  }
  void onFailure(std::string text) override { failures.push_back(text); }

  std::vector<Node*> connects;
  std::vector<std::string> disconnects;
  std::vector<std::string> renames;
  std::vector<Bytes> messages;
  std::vector<std::string> failures;
};

class TransportFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ErrorManager::setThrowForTests(true);
    qov->network = new QovNetwork();
    qov->timeKeeper = new TimeKeeper(clock);
  }
  void TearDown() override {
    delete qov->language;
    qov->language = nullptr;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
  }
  void useEnglish() {
    qov->language = new Language();
    qov->language->setCurrentLanguage(Language::ENGLISH);
  }
  void advance(double seconds) { clock.micros += static_cast<int64_t>(seconds * 1e6 + 0.5); }
  double now() { return qov->timeKeeper->getTime(); }
  QovBase& queue() { return qov->network->EmulatedPacketQueue; }
  // The queued datagrams, oldest first.
  std::vector<EmulatedPacket*> queued() {
    std::vector<EmulatedPacket*> list;
    for (BasicLink* l = queue().firstChild; l; l = l->next)
      list.push_back(static_cast<EmulatedPacket*>(l));
    return list;
  }
  static Bytes bytesOf(const EmulatedPacket* p) { return Bytes(p->data.get(), p->data.get() + p->length); }
  // The endpoint's next datagram as bytes (empty optional-like: ok false when none).
  static bool nextDatagram(NetConnection& c, Bytes& out) {
    Packet* p = c.receiveRaw();
    if (!p) return false;
    out.assign(p->getBuffer(), p->getBuffer() + p->getSize());
    return true;
  }

  TestEngine engine;
  StepClock clock;
};

// A message packet holding `n` bytes of a pattern seeded by `seed`.
inline Bytes patternBytes(int n, int seed) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>((unsigned(i) * 31u + unsigned(seed) * 7u) & 0xFFu);
  return b;
}
inline void writeBytes(Packet& p, const Bytes& b) {
  p.clear();
  if (!b.empty()) p.doBytes(const_cast<uint8_t*>(b.data()), static_cast<int>(b.size()));
}
