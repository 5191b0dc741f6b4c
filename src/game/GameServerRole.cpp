/*
 * Runs the hosting end of a session on top of Server. Joins, leaves and failures first go through
 * the base class, then reach the live session manager, if there is one, as heartbeat requests or
 * screen messages. Incoming datagrams are sorted by sender address, so replies of the master
 * server go to the session manager and the rest to the ordinary host code.
 */
#include "game/GameServerRole.h"

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "game/ContextNetManager.h"
#include "game/GameClientRole.h"
#include "game/MyRootObject.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetConnection.h"
#include "net/Node.h"
#include "net/QovNetwork.h"

namespace {
constexpr int KEY_F3 = 61;
}

GameServerRole::GameServerRole(const std::string& gameName, double version, const std::string& playerName,
                               int gameType, int connectionLimit)
    : Server(gameName, version, playerName, gameType, UPDATE_PERIOD, connectionLimit) {}

GameServerRole::~GameServerRole() = default;

void GameServerRole::render() {
  if (qov->bDebugLocked) return;
  if (qov->input && qov->input->isKeyDown(KEY_F3)) return;
  NetRole::render();
  if (root && qov->pQovGraphics) renderStatus(STATUS_POSITION, GameClientRole::statusFont());
}

// The cast is made only after the class check; callers must handle null, which also covers a root
// of another class.
MyRootObject* GameServerRole::gameRoot() const {
  return root && root->getClass()->isDerivedFrom(&MyRootObject::classRecord) ? static_cast<MyRootObject*>(root) : nullptr;
}

void GameServerRole::onConnect(Node* node) {
  ContextNetManager* manager = ContextNetManager::getCurrent();
  MyRootObject* gameRoot = this->gameRoot();
  std::vector<MyRootObject::SystemMessage> missed;
  // Taken before Server::onConnect, because the call also ends the collecting: a message added
  // during the connect is no longer stored and so cannot be sent twice.
  if (gameRoot && manager && manager->isOwnClient(node->address)) missed = gameRoot->server_takeMessagesBeforeHostClient();
  Server::onConnect(node);
  if (gameRoot) gameRoot->server_sendSystemMessages(missed, *this, node);  // after the state, before its own arrival
  if (manager) manager->requestHeartbeat();
}

void GameServerRole::onDisconnect(Node* node) {
  Server::onDisconnect(node);
  ContextNetManager* manager = ContextNetManager::getCurrent();
  if (!manager || gameType != ContextNetManager::GAME_INTERNET) return;
  manager->requestHeartbeat();
  if (MyRootObject* gameRoot = this->gameRoot()) {
    // addSystemMessage consults THEROLE, so this role is put in force for the call and the former
    // one restored afterwards.
    NetRole* previous = THEROLE;
    THEROLE = this;
    gameRoot->addSystemMessage(qov->language->get(TextId::INVITINGPLAYERS), false);
    THEROLE = previous;
  }
}

void GameServerRole::onFailure(std::string text) {
  NetHost::onFailure(text);
  reportFailure(true, text);
}

void GameServerRole::serviceInPacket(Packet* datagram) { routeDatagram(this, datagram); }

RootObject* GameServerRole::createRootObject() { return new MyRootObject(); }

bool GameServerRole::isFromMasterServer(const Packet* datagram) {
  const NetAddress& master = ContextNetManager::masterServerAddress;
  // An unset address is all zero; without this test a datagram with an equally empty address would
  // match it.
  if (master.getIP() == 0 && master.getPort() == 0) return false;  // no master server known
  return datagram->address == master;
}

void GameServerRole::routeDatagram(NetHost* host, Packet* datagram) {
  // The qualified call bypasses virtual dispatch. A plain call would re-enter the override of
  // GameServerRole, which leads back here without end.
  if (!isFromMasterServer(datagram)) return host->NetHost::serviceInPacket(datagram);
  if (ContextNetManager* manager = ContextNetManager::getCurrent()) manager->onInGameMasterServerPacket(datagram);
}

void GameServerRole::reportFailure(bool bServer, const std::string& text) {
  if (ContextNetManager* manager = ContextNetManager::getCurrent())
    manager->addMessage(stringFormat("%s failure: %s", bServer ? "SERVER" : "CLIENT", text.c_str()));
}
