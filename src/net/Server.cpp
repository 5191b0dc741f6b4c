/*
 * Runs the serving role's life: start either builds a fresh root or reads a saved state, and the
 * connection handlers then pass player events on to that root. Code that runs under start and
 * onRename finds this role in THEROLE, and the previous role is put back afterwards.
 */
#include "net/Server.h"

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "net/QovNetwork.h"
#include "net/RootObject.h"
#include "platform/win32/CRandom.h"

Server::Server(const std::string& gameName, double version, const std::string& playerName,
               int gameType, double stepPeriod, int maxConnections)
    : NetRole(gameType, gameName, version, playerName, stepPeriod, true) {
  this->maxConnections = maxConnections;
  hostUID = drawHostUID();
}

Server::~Server() { qovLog("Server::~Server", "SERVER stop"); }

uint32_t Server::drawHostUID() {
  uint32_t uid;
  do {
    uid = 0;
    // Draws of 1, 2, 3 and 4 give 0x01020304; a result equal to CONTROL_MAGIC is drawn again.
    for (int i = 0; i < 4; i++) uid = (uid << 8) | static_cast<uint32_t>(crtRand() % 256);
  } while (uid == CONTROL_MAGIC);
  return uid;
}

void Server::start(Packet* initialState) {
  QOV_ASSERT_MSG(connection!=NULL, "Assertion failed.");
  NetRole* previous = QovNetwork::getActiveRole();
  THEROLE = this;
  if (initialState) {
    bReadingInitialState = true;
    processPacket(initialState);
    bReadingInitialState = false;
    callNetPostSpawnOnAll();
  } else {
    RootObject* root = createRootObject();
    // The root holds UID 1 before its start method runs.
    registerObject(root, 1);
    root->start();
    root->netPostReplicate();
  }
  THEROLE = previous;
}

RootObject* Server::rootObject() {
  // Null when there is no root or its class does not derive from RootObject; the handlers then
  // skip the notification.
  return root && root->getClass()->isDerivedFrom(&RootObject::classRecord)
             ? static_cast<RootObject*>(root)
             : nullptr;
}

void Server::onConnect(Node* node) {
  // The state is written before the root hears of the player, so whatever server_playerConnected
  // changes is not part of it.
  Packet state(Packet::MODE_SKIP1);
  writeFullState(&state);
  sendReliable(state, node);
  qovLog("Server::onConnect", "Sending initial client state: %d bytes", state.getSize());
  if (RootObject* r = rootObject()) r->server_playerConnected(node);
}

void Server::onDisconnect(Node* node) {
  if (RootObject* r = rootObject()) r->server_playerDisconnected(node);
}

void Server::onRename(Node* node) {
  RootObject* r = rootObject();
  if (!r) return;
  NetRole* previous = THEROLE;
  THEROLE = this;
  r->server_playerRenamed(node);
  THEROLE = previous;
}
