#pragma once
// A game's server and client roles in one process over hand-delivered command streams: a bare
// engine with the network service, a resource manager holding plain frames under the names
// the game's scene fetches, the text table, and a MyRootObject (UID 1) on both roles. The
// controller is built and replicated by buildController(); frames are stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/RuntimeClassManager.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "support/ActiveRole.h"
#include "support/NetFixture.h"
#include "support/TestEngine.h"

class GameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    startNetServices();
    qov->language = new Language();
    qov->language->setCurrentLanguage(Language::ENGLISH);
    qov->maxFrameDuration = 0.1;
    addFrame("starfield:0", 256, 256);
    addFrame("starfieldHyperspace:0", 256, 256);
    addFrame("debugCircle:0", 64, 64);
    addFrame("hud:4", 200, 20);
    addFrame("warningStrip:0", 64, 16);
    client = new NetRole(gameType(), "QZ5", 3.72, "client", 0.05, false);
    client->hostUID = 7;
    server = new NetRole(gameType(), "QZ5", 3.72, "host", 0.05, true);
    server->hostUID = 1;
    withRole(server, [&] {
      serverRoot = new MyRootObject();
      server->registerObject(serverRoot, 1);
      serverRoot->playerInfoList = new QovBase();
      server->registerObject(serverRoot->playerInfoList, 0);
      serverRoot->appendChild(serverRoot->playerInfoList);
      server->outgoingPacket.clear();
      server->writeFullState(nullptr);
    });
    deliver();
    client->nextObjectUID = server->nextObjectUID;
  }
  void TearDown() override {
    delete server;
    delete client;
    for (QovBase* f : frames) delete f;
    delete qov->language;
    qov->language = nullptr;
    stopNetServices();
  }
  virtual int gameType() { return NetRole::GAME_LOCAL; }

  void addFrame(const std::string& name, float w, float h) {
    Quad* q = new Quad(nullptr, 0);  // no vertices: no device needed
    q->width = w;
    q->height = h;
    qov->resourceManager->addResource(name, q);
    frames.push_back(q);
  }

  // The server's commands of this step, executed by the client.
  void deliver() {
    std::unique_ptr<Packet> p(readerOf(contentOf(server->outgoingPacket)));
    server->outgoingPacket.clear();
    withRole(client, [&] { client->processPacket(p.get()); });
    ASSERT_FALSE(p->hasError()) << p->getErrorText();
  }

  // Runs fn(role) as shared game code (as a replicated call runs it) on the server and then on
  // the client: objects it registers get the same UIDs on both, and its calls are not sent.
  template <class F>
  void shared(F fn) {
    for (NetRole* role : {server, client})
      withRole(role, [&] {
        const bool s = role->bExecutesOnServer, c = role->bExecutesOnClient;
        role->bExecutesOnServer = role->bExecutesOnClient = true;
        fn(role);
        role->bExecutesOnServer = s;
        role->bExecutesOnClient = c;
      });
  }

  // The server object's replicated state (COPYOBJ) read by the client's copy.
  void copyToClient(QovBase* o) {
    withRole(server, [&] {
      int32_t uid = o->objectUID;
      server->writeCommand(nullptr, NetRole::COPYOBJ);
      server->outgoingPacket.doUInt(uid);
      o->netReplicate(server->outgoingPacket);
    });
    deliver();
  }

  MyRootObject* clientRoot() { return static_cast<MyRootObject*>(client->root); }

  // The controller as the root object makes it, on the server, then on the client.
  void buildController() {
    withRole(server, [&] {
      serverGc = new GameController();
      server->registerObject(serverGc, 0);
      serverGc->construct();
      serverGc->rpc_netPostReplicate();
      serverGc->rpc_netPostSpawn();
      serverRoot->rpc_addChild(serverGc);
      serverRoot->gameController = serverGc;
    });
    deliver();
    clientGc = static_cast<GameController*>(client->findObject(serverGc->objectUID));
    ASSERT_NE(clientGc, nullptr);
    clientRoot()->gameController = clientGc;
  }

  // One engine frame of dt for the controller of each role.
  void step(double dt) {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += dt;
    withRole(server, [&] { serverGc->tick(0.0, dt); });
    deliver();
    if (clientGc) withRole(client, [&] { clientGc->tick(0.0, dt); });
  }

  TestEngine engine;
  NetRole* server = nullptr;
  NetRole* client = nullptr;
  MyRootObject* serverRoot = nullptr;
  GameController* serverGc = nullptr;
  GameController* clientGc = nullptr;
  std::vector<QovBase*> frames;
};
