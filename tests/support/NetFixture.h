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

// A packet in reading mode holding the given bytes.
inline Packet* readerOf(const Bytes& bytes, uint32_t flags = Packet::MODE_SKIP1) {
  Packet* p = new Packet(flags, static_cast<int>(bytes.size()));
  if (!bytes.empty()) std::memcpy(p->getBuffer(), bytes.data(), bytes.size());
  p->setReceived(static_cast<int>(bytes.size()));
  return p;
}

class NetFixture : public ::testing::Test {
protected:
  void SetUp() override {
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    qov->resourceManager = new ResourceManager();
    role = new NetRole();
  }
  void TearDown() override {
    for (QovBase* o : owned) {
      if (o->isValidUID()) role->unregisterObject(o);
      delete o;
    }
    delete role;
    delete qov->resourceManager;
    qov->resourceManager = nullptr;
    delete qov->network;
    qov->network = nullptr;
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
