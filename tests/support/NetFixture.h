#pragma once
// A bare engine with the network service, one active NetRole, a resource manager and numbered
// runtime classes: what Packet's object, resource and class encodings need.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/RuntimeClassManager.h"
#include "graphics/ResourceManager.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "support/TestEngine.h"

using Bytes = std::vector<uint8_t>;

inline Bytes contentOf(const Packet& p) {
  return Bytes(p.getBuffer(), p.getBuffer() + p.getSize());
}

// The compact wire form of a class ID: an unsigned varint (one byte below 128, then more).
inline Bytes classIdBytes(uint32_t id) {
  Packet p;
  p.doUInt(id);
  return contentOf(p);
}

// The concatenation of wire pieces, e.g. wire({{0x03}, classIdBytes(id), {40, 41}}).
inline Bytes wire(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

// A packet in reading mode holding the given bytes.
inline Packet* readerOf(const Bytes& bytes, uint32_t flags = Packet::MODE_SKIP1) {
  Packet* p = new Packet(flags, static_cast<int>(bytes.size()));
  if (!bytes.empty()) std::memcpy(p->getBuffer(), bytes.data(), bytes.size());
  p->setReceived(static_cast<int>(bytes.size()));
  return p;
}

// Numbered runtime classes, the engine's network service and a resource manager: what every
// fixture with roles sets up first.
inline void startNetServices() {
  if (RuntimeClassManager::getInstance()->classArray.empty())
    RuntimeClassManager::getInstance()->assignClassIDs();
  qov->network = new QovNetwork();
  qov->resourceManager = new ResourceManager();
}

// Deletes what startNetServices made.
inline void stopNetServices() {
  delete qov->resourceManager;
  qov->resourceManager = nullptr;
  delete qov->network;
  qov->network = nullptr;
}

class NetFixture : public ::testing::Test {
protected:
  void SetUp() override {
    startNetServices();
    role = new NetRole();
  }
  void TearDown() override {
    for (QovBase* o : owned) {
      if (o->isValidUID()) role->unregisterObject(o);
      delete o;
    }
    delete role;
    stopNetServices();
  }
  // A registered object under the given UID, deleted with the fixture.
  QovBase* registered(int uid) {
    QovBase* o = new QovBase();
    role->registerObject(o, uid);
    owned.push_back(o);
    return o;
  }

  TestEngine engine;
  NetRole* role = nullptr;
  std::vector<QovBase*> owned;
};
