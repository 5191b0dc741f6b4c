#include "net/Client.h"

#include "engine/Console.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "input/QovInput.h"
#include "net/QovNetwork.h"

namespace {

constexpr double STOP_RETRIES = 999999.0;

bool emergencyKeyHit() {
  QovInput* input = qov->input;
  return input && input->modifiers == QovInput::MOD_CTRL_ALT && input->isKeyHit(Client::KEY_X);
}

}  // namespace

Client::Client(const std::string& gameName, double version, const std::string& playerName,
               int gameType, double stepPeriod)
    : NetRole(gameType, gameName, version, playerName, stepPeriod, false) {
  maxConnections = 1;
}

Client::~Client() { qovLog("Client::~Client", "CLIENT stop"); }

void Client::start(NetAddress server) {
  QOV_ASSERT_MSG(connection!=NULL, "Assertion failed.");
  serverAddress = server;
  connectTarget = server;
  bTargetHeard = false;
  connectRequests = 0;
  NetRole* active = QovNetwork::getActiveRole();
  if (qov->console)
    qov->console->print("%s %s |   %s", active && active->isServer ? "S      " : "     C ",
                        "Client::start",
                        stringFormat("Connecting to %s", server.toString().c_str()).c_str());
}

void Client::tick(double t, double dt) {
  NetRole::tick(t, dt);
  if (nextConnectTime < t && gameType != GAME_TYPE_PLAYBACK && getConnectionCount() == 0) {
    sendConnectRequest(connectTarget);
    connectRequests += 1;
    nextConnectTime = t + RETRY_PERIOD;
  }
  if (emergencyKeyHit()) quitReason = QUIT_EMERGENCY;
}

void Client::onConnect(Node*) { nextConnectTime += STOP_RETRIES; }

void Client::onDisconnect(Node*) {
  if (quitReason == QUIT_NONE) quitReason = QUIT_DISCONNECTED;
}

void Client::processPacket(Packet* p) {
  NetRole::processPacket(p);
  if (!bNeedPostSpawn) return;
  callNetPostSpawnOnAll();
  bNeedPostSpawn = false;
}
