/*
 * Sets up a game session, runs it and takes it down, for local, two-player, LAN, Internet and
 * playback games. start() opens the endpoints and roles for the game type, and a state machine
 * then leads through registration, matching and connecting to PLAY or STOP. tickContents drives it
 * all: it ticks the roles, runs the countdown whose end calls onTimeout, and polls the state and
 * the buttons, while onStateChanged does the work of entering a state. The server, the client and
 * the master-server exchange can share one socket, masterConnection, which this class owns and
 * which must outlive the roles borrowing it. reset() takes everything down in that order, and runs
 * before each start, on STOP and on destruction.
 */
#include "game/ContextNetManager.h"

#include "audio/QovAudio.h"
#include "audio/SoundStream.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "frontend/ContextHighScores.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MessageViewer.h"
#include "frontend/ProfileManager.h"
#include "frontend/ProgressBar.h"
#include "frontend/WorldMap.h"
#include "game/GameClientRole.h"
#include "game/GameServerRole.h"
#include "game/MasterServerDatagram.h"
#include "game/MyRootObject.h"
#include "game/PlaybackFailureText.h"
#include "game/PlayerInfo.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetConnection.h"
#include "net/NetPlayback.h"
#include "online/CrashFiles.h"
#include "net/Packet.h"

#include <algorithm>

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ContextNetManager, Context);

// Set by the constructor and cleared by the destructor only if it still points at the dying
// object, so a newer manager's entry survives the deletion of an older one.
ContextNetManager* ContextNetManager::current = nullptr;
// Used only when there is no current profile; otherwise currentPlayerName() takes the profile's
// name.
std::string ContextNetManager::playerName = "Player";
NetAddress ContextNetManager::masterServerAddress;
int ContextNetManager::maxPlayers = 4;
int ContextNetManager::searchRange = 0;
std::string ContextNetManager::keyword;
Vec3 ContextNetManager::location{0.0f, 0.0f, -1.0f};
// Port that the last successful internetEndpoint() call was bound to, 0 before the first. Being
// static it outlives a manager, so a later session tries the same port first.
uint16_t ContextNetManager::internetPort = 0;

namespace {
constexpr double REGISTRATION_WAIT = 3.0;
constexpr double MATCH_WAIT = 10.0;
constexpr double CONNECT_WAIT = 5.0;
constexpr double REMOTE_HOST_DELAY = 3.0;
// Registration sends one heartbeat on entering the state and one after each of the first two
// timeouts. With REGISTRATION_WAIT at 3 seconds, it gives up after about 9 seconds.
constexpr int REGISTRATION_ATTEMPTS = 3;
constexpr int LAN_CONNECTIONS = 4;
constexpr double IN_GAME_MATCH_HEARTBEAT_DELAY = 5.0;
// How long a host whose game is over keeps serving so that every joiner gets the last update.
constexpr double FINAL_UPDATE_WAIT = 3.0;

// Null when there is no resource manager, which lets buildScreen leave out the widgets whose
// textures cannot be had.
Texture* loadedTexture(const char* name) {
  return qov->resourceManager ? static_cast<Texture*>(qov->resourceManager->find(name, false)) : nullptr;
}

// Shown and enabled, or hidden and disabled.
void showButton(MenuItemButton* button, bool bShow) {
  if (button) button->bHidden = button->bDisabled = bShow ? 0 : 1;
}

// Accepts null, because the buttons are created only when their textures are loaded.
bool takeClick(MenuItemButton* button) { return button && button->wasClicked(); }

// Binds to all local addresses. Port 0 lets the system pick a free port, which can afterwards be
// read from the connection's address.
NetConnection* anyEndpoint(uint16_t port = 0) { return new NetConnection(NetAddress(0, port)); }
NetConnection* localEndpoint() { return new NetConnection(NetAddress(NetConnection::LOOPBACK_IP, 0)); }

// True when a datagram socket can be bound to `port` on any address now (asked quietly: a taken
// port is no warning here).
bool isPortFree(uint16_t port) {
  // The probe socket is closed again before returning, so the answer holds only for that moment;
  // internetEndpoint() therefore still checks isOpen() on the real endpoint.
  const winsock::SOCKET probe = winsock::socket(winsock::AF_INET, winsock::SOCK_DGRAM, 0);
  if (probe == winsock::INVALID_SOCKET) return false;
  NetAddress any(0, port);
  const bool bFree = winsock::bind(probe, any.getSockAddr(), NetAddress::SOCKADDR_SIZE) == 0;
  winsock::closesocket(probe);
  return bFree;
}
}  // namespace

ContextNetManager::ContextNetManager(int gameType, bool bFriendsGame, bool bDoNotMatch)
    : gameType(gameType), bFriendsGame(bFriendsGame), bDoNotMatch(bDoNotMatch) {
  qovLog("ContextNetManager::ContextNetManager", "Starting net manager for gametype %d, bFriendsGame=%d, bDoNotMatch=%d",
         gameType, bFriendsGame, bDoNotMatch);
  bDeleteWhenDone = 1;
  bEscapeEnds = 0;
  // The screen has to exist before start(), which clears the message list and, through the states
  // it enters, writes to it and switches the buttons.
  buildScreen();
  if (application && application->profileManager) application->profileManager->newestHighScoreRow = -1;
  current = this;
  start();
}

void ContextNetManager::buildScreen() {
  const float halfW = gui::screenWidth() / 2.0f, halfH = gui::screenHeight() / 2.0f;
  const float bottom = 50.0f - halfH;
  messages = new MessageViewer();
  messages->position = Vec3(0.0f, halfH - 50.0f, 0.0f);
  if (loadedTexture("gui-game-editbox") && loadedTexture("gui-game-button")) {
    cancelButton = new MenuItemButton(100.0f - halfW, bottom, 0.0f, qov->language->get(TextId::CANCEL), "");
    cancelButton->setWidth(CANCEL_WIDTH);
    tryAgainButton = new MenuItemButton(0.0f, bottom, 0.0f, qov->language->get(TextId::TRYAGAIN), "");
    startAnywayButton = new MenuItemButton(0.0f, bottom, 0.0f, qov->language->get(TextId::STARTANYWAY), "");
    showButton(tryAgainButton, false);
    showButton(startAnywayButton, false);
  }
  if (Texture* bar = loadedTexture("percentageBar")) {
    countdownBar = new ProgressBar(bar, 0, 1);
    countdownBar->setPosition(0.0f, bottom, 0.0f);
    countdownBar->bHidden = 1;
  }
  // Widgets that were not created are null here and are skipped.
  for (QovBase* child : std::initializer_list<QovBase*>{messages, cancelButton, tryAgainButton, startAnywayButton,
                                                        countdownBar})
    if (child) appendChild(child);
}

std::string ContextNetManager::currentPlayerName() {
  ProfileData* profile = PlayerInfo::currentProfile();
  return profile ? profile->getName() : playerName;
}

ContextNetManager::~ContextNetManager() {
  reset();
  if (current == this) current = nullptr;
  if (application && application->activeNetManager == this) application->activeNetManager = nullptr;
}

ContextNetManager* ContextNetManager::getCurrent() {
  // The application's active manager takes precedence; the last one constructed is the fallback.
  return application && application->activeNetManager ? application->activeNetManager : current;
}

double ContextNetManager::now() { return qov->timeKeeper ? qov->timeKeeper->getTime() : qov->getTime(); }

void ContextNetManager::start() {
  // Also reached from the try-again button, so whatever the previous attempt left is torn down
  // before new endpoints are opened.
  reset();
  messages->lines.clear();
  messages->lineColours.clear();
  switch (gameType) {
    case GAME_LOCAL:
      createLocalGame();
      gotoState(WAITLOCALCONNECT);
      break;
    case GAME_DOUBLE:
      createDoubleGame();
      gotoState(WAITLOCALCONNECT);
      break;
    case GAME_LAN:
      masterConnection = anyEndpoint();
      // On a LAN the first attempt is to join: the client asks the broadcast address for a host on
      // LAN_PORT. Only when nobody answers does onTimeout turn this machine into the host.
      peerAddress = NetAddress(NetAddress::BROADCAST_IP, LAN_PORT);
      if (!stopOnClosedEndpoint(masterConnection, false)) gotoState(CREATELOCAL);
      break;
    case GAME_INTERNET:
      masterConnection = internetEndpoint();
      if (!stopOnClosedEndpoint(masterConnection, false)) gotoState(REGISTERING);
      break;
    case GAME_PLAYBACK:
      startPlayback();
      break;
    default:
      break;
  }
}

// Tries the port used last, then the standard one, then one chosen by the system. The final
// endpoint is returned even if it failed to open, so the caller must check it, as start() does
// with stopOnClosedEndpoint.
NetConnection* ContextNetManager::internetEndpoint() {
  for (const uint16_t port : {internetPort, INTERNET_PORT}) {
    if (port == 0 || !isPortFree(port)) continue;
    NetConnection* endpoint = anyEndpoint(port);
    if (endpoint->isOpen()) {
      internetPort = port;
      return endpoint;
    }
    delete endpoint;  // taken a moment after it was free
  }
  NetConnection* endpoint = anyEndpoint();
  if (endpoint->isOpen()) internetPort = endpoint->address.getPort();
  return endpoint;
}

// bOwned tells the role whether the endpoint belongs to it. Pass false for masterConnection, which
// reset() deletes itself; with true both would claim the same connection.
GameServerRole* ContextNetManager::newServer(int type, int connectionLimit, NetConnection* endpoint, bool bOwned) {
  auto* role = new GameServerRole(GAME_NAME, stringToDouble(GAME_VERSION), currentPlayerName(), type, connectionLimit);
  role->connection = endpoint;
  role->bOwnsConnection = bOwned;
  return role;
}

GameClientRole* ContextNetManager::newClient(int type, NetConnection* endpoint, bool bOwned, bool bSecond) {
  auto* role = new GameClientRole(GAME_NAME, stringToDouble(GAME_VERSION), currentPlayerName(), type);
  role->bExtraLocalClient = bSecond;
  // A null endpoint stands for a fresh loopback one, as for the second client of a double game.
  // Such a call needs bOwned true, since nobody else keeps a pointer to the new connection.
  role->connection = endpoint ? endpoint : localEndpoint();
  role->bOwnsConnection = bOwned;
  return role;
}

void ContextNetManager::createLocalGame() {
  server = newServer(GAME_LOCAL, 1, localEndpoint(), true);
  server->start();
  client = newClient(GAME_LOCAL, localEndpoint(), true, false);
  // The server's loopback endpoint was opened with port 0, so its real port is known only from the
  // connection's address.
  client->start(server->connection->address);
}

void ContextNetManager::createDoubleGame() {
  server = newServer(GAME_DOUBLE, 2, localEndpoint(), true);
  server->start();
  client = newClient(GAME_DOUBLE, localEndpoint(), true, false);
  client->start(server->connection->address);
  client2 = newClient(GAME_DOUBLE, nullptr, true, true);
  client2->start(server->connection->address);
}

void ContextNetManager::reset() {
  qovLog("ContextNetManager::reset", "Resetting...");
  // Roles go before masterConnection, because in LAN and Internet games they may hold it without
  // owning it.
  delete client;
  client = nullptr;
  delete client2;
  client2 = nullptr;
  delete server;
  server = nullptr;
  bLocalHost = false;
  finalUpdateDeadline.reset();
  if (peerMap) {
    removeChild(peerMap);
    delete peerMap;
    peerMap = nullptr;
  }
  // The withdrawal needs the open socket, so it is sent before the connection is deleted. A second
  // reset() sends nothing, since the pointer is null by then.
  if (gameType == GAME_INTERNET && masterConnection) sendWithdrawal();
  delete masterConnection;
  masterConnection = nullptr;
  qovLog("ContextNetManager::reset", "Reset OK.");
}

void ContextNetManager::addMessage(const std::string& text) { messages->addMessage(text); }

void ContextNetManager::showText(int textId) { messages->addMessage(qov->language->get(textId)); }

// Keeps the full length as well, because the progress bar shows the share that is left.
void ContextNetManager::startWait(double seconds) { countdown = countdownTotal = seconds; }

void ContextNetManager::gotoState(int s) { setState(s, 0.0, true); }

bool ContextNetManager::clientConnected() const { return client && client->getConnectionCount() > 0; }

// Brings the next heartbeat to one second from now; tickState sends it, and only in a state where
// heartbeats are due.
void ContextNetManager::requestHeartbeat() { nextHeartbeatTime = now() + 1.0; }

// Compares address and port, since several programs on one machine share the loopback address and
// only the port tells them apart.
bool ContextNetManager::isOwnClient(const NetAddress& address) const {
  return client && client->connection && address.getIP() == NetConnection::LOOPBACK_IP &&
         address.getPort() == client->connection->address.getPort();
}

void ContextNetManager::tickContents(double t, double dt) {
  // The server ticks ahead of the clients. Countdown, state and buttons come last, so that they
  // judge the connections as this tick has left them.
  if (server) server->tick(t, dt);
  bPointerVisible = state != PLAY;
  if (state == PLAY) {
    background = nullptr;
  } else {
    background = application ? application->backdrop : nullptr;
    // The set-up screen's own contents tick only outside PLAY.
    Context::tickContents(t, dt);
  }
  if (client) client->tick(t, dt);
  if (client2) client2->tick(t, dt);
  tickCountdown(dt);
  tickState();
  tickButtons();
}

void ContextNetManager::tickCountdown(double dt) {
  if (countdownBar) countdownBar->bHidden = countdown <= 0.0 ? 1 : 0;
  // Zero means that no wait is running. The return also keeps a finished wait from calling
  // onTimeout again on later ticks, and guards the division below, as a running wait has a total
  // above zero.
  if (countdown <= 0.0) return;
  countdown -= dt;
  // The bar runs from 1 down to 0: two seconds into a five-second wait it shows 3 / 5 = 0.6.
  if (countdownBar) countdownBar->setValue(static_cast<float>(countdown / countdownTotal));
  if (countdown <= 0.0) onTimeout();
}

void ContextNetManager::tickState() {
  switch (state) {
    case REGISTERING:
      receiveMasterServerReply();
      break;
    case WAITINGFORMATCH:
      receiveMasterServerReply();
      // Asking goes on even after the countdown has run out, so a match can still arrive while the
      // start-anyway button is on offer.
      if (now() > nextHeartbeatTime) sendHeartbeat(false, false);
      break;
    case WAITINGFORREMOTE:
      // The host's own client is created only once the first remote player is connected.
      if (server && server->getConnectionCount() > 0) gotoState(CREATELOCAL);
      break;
    case REMOTEHOSTDELAY:
    case WAITLOCALCONNECT:
      QOV_ASSERT_MSG(client!=NULL, "Assertion failed.");
      if (client->getConnectionCount() > 0) gotoState(PLAY);
      break;
    case PLAY:
      // An Internet host keeps reporting itself to the master server during play, until all places
      // are taken.
      if (server && now() > nextHeartbeatTime && gameType == GAME_INTERNET && !server->isFull())
        sendHeartbeat(false, true);
      // A client that has quit does not stop the session at once: a host of a remote game first
      // waits for isFinalUpdateDelivered(), because STOP deletes the server.
      if (client && client->quitReason != 0 && isFinalUpdateDelivered()) {
        if (client->netPlayback && !client->netPlayback->failure.empty())
          addMessage(PlaybackFailureText::describe(getCrashNetTrafficPath(), client->netPlayback->failure));
        messages->addMessage(client->getQuitReasonText());
        gotoState(STOP);
      }
      break;
    default:
      break;
  }
}

void ContextNetManager::tickButtons() {
  // Once the client is connected, renderContents draws the game instead of this screen, so its
  // buttons must not react.
  if (clientConnected()) return;
  if (takeClick(cancelButton)) bDone = 1;
  if (takeClick(tryAgainButton)) start();
  if (takeClick(startAnywayButton)) hostNow();
}

void ContextNetManager::onStateChanged() {
  qovLog("ContextNetManager::onStateChange", "State=%d", state);
  // Old waits and attempts are cleared before the switch, as entering a state may arm a new wait.
  // REGISTERING does so through sendHeartbeat, for example; clearing afterwards would cancel it.
  countdown = countdownTotal = 0.0;
  attempts = 0;
  showButton(tryAgainButton, false);
  showButton(startAnywayButton, false);
  switch (state) {
    case REGISTERING:
      showText(TextId::NETMANAGERREGISTERING);
      sendHeartbeat(true, false);
      break;
    case WAITINGFORMATCH:
      showText(TextId::NETMANAGERWAITINGFORMATCH);
      startWait(MATCH_WAIT);
      break;
    case WAITINGFORREMOTE:
      // A LAN host waits without limit and offers a retry, whereas an Internet host already has a
      // matched peer and gives it five seconds.
      if (gameType == GAME_LAN)
        showButton(tryAgainButton, true);
      else
        startWait(CONNECT_WAIT);
      showText(TextId::NETMANAGERWAITINGFORREMOTE);
      break;
    case REMOTEHOSTDELAY:
      // The joiner asks from the match on, so that its requests cover the host's whole wait.
      showText(TextId::NETMANAGERCREATELOCAL);
      createLocalClient();
      // The wait of 3 seconds here and the 5 of WAITLOCALCONNECT give the joiner about 8 seconds
      // in all, against the host's 5 in WAITINGFORREMOTE.
      startWait(REMOTE_HOST_DELAY);
      break;
    case CREATELOCAL:
      showText(TextId::NETMANAGERCREATELOCAL);
      createLocalClient();
      gotoState(WAITLOCALCONNECT);
      break;
    case WAITLOCALCONNECT:
      startWait(CONNECT_WAIT);
      showText(TextId::NETMANAGERWAITLOCALCONNECT);
      break;
    case PLAY:
      showText(TextId::NETMANAGERPLAY);
      break;
    case STOP:
      enterStop();
      break;
    default:
      break;
  }
}

// Playback needs neither server nor connecting: the client reads the recorded traffic and the
// state goes straight to PLAY.
void ContextNetManager::startPlayback() {
  client = newClient(GAME_PLAYBACK, anyEndpoint(), true, false);
  client->startPlayback(getCrashNetTrafficPath());
  gotoState(PLAY);
}

// Returns true when the endpoint could not be opened, after reporting the reason and moving to
// STOP. The caller must then leave the rest of its set-up undone.
bool ContextNetManager::stopOnClosedEndpoint(const NetConnection* endpoint, bool bServer) {
  if (endpoint->isOpen()) return false;
  GameServerRole::reportFailure(bServer, endpoint->failure);
  gotoState(STOP);
  return true;
}

void ContextNetManager::createLocalClient() {
  if (bLocalHost) {
    client = newClient(gameType, anyEndpoint(), true, false);
    // A host's client reaches its own server through loopback at the server's port, from a
    // separate endpoint that it owns, because the server is using masterConnection.
    client->start(NetAddress(NetConnection::LOOPBACK_IP, server->connection->address.getPort()));
  } else {
    // A joiner talks through masterConnection itself, the socket already used for the master
    // server and the probe, so it must not own it.
    client = newClient(gameType, masterConnection, false, false);
    client->start(peerAddress);
  }
}

void ContextNetManager::enterStop() {
  showText(TextId::STOP);
  showButton(tryAgainButton, true);
  if (MyRootObject::hooks.hidePointer) MyRootObject::hooks.hidePointer();
  // The quit reason has to be read before reset() deletes the client.
  if (gameType == GAME_LOCAL && client && client->quitReason == NetRole::QUIT_GAME_OVER) openHighScoresAfterGameOver();
  // Games on one machine close the screen here; LAN and Internet games stay on it with the
  // messages and the try-again button.
  if (gameType == GAME_LOCAL || gameType == GAME_DOUBLE) bDone = 1;
  reset();
}

void ContextNetManager::openHighScoresAfterGameOver() {
  ContextManager* root = gui::rootContextOf(this);
  if (!root && application) root = application->contextManager;
  if (root) root->addContext(new ContextHighScores());
}

void ContextNetManager::onTimeout() {
  switch (state) {
    case REGISTERING:
      messages->addMessage(stringFormat(qov->language->get(TextId::NETMANAGERATTEMPTNORESPONSE), attempts + 1));
      attempts += 1;
      if (attempts < REGISTRATION_ATTEMPTS) {
        // sendHeartbeat(true, ...) also restarts the three-second wait, which leads back here if
        // there is still no answer.
        sendHeartbeat(true, false);
      } else {
        showText(TextId::NETMANAGERRUNWIZARD);
        gotoState(STOP);
      }
      break;
    case WAITINGFORMATCH:
      showText(TextId::NETMANAGERNOGAMES1);
      showText(TextId::NETMANAGERNOGAMES2);
      showText(TextId::NETMANAGERNOGAMES3);
      // No new wait is started and the state stays, so the player can go on waiting, host at once
      // or cancel.
      showButton(startAnywayButton, true);
      break;
    case WAITINGFORREMOTE:
      sayNoResponse(true, 1, peerAddress);
      gotoState(STOP);
      break;
    case CREATELOCAL:
      gotoState(STOP);
      break;
    case REMOTEHOSTDELAY:
      gotoState(WAITLOCALCONNECT);  // the client exists and keeps asking
      break;
    case WAITLOCALCONNECT:
      // Nobody answered the broadcast, so this machine becomes the host. If bLocalHost is already
      // set, its own client failed to reach its own server, and trying again would not help.
      if (gameType == GAME_LAN && !bLocalHost) {
        becomeLanHost();
      } else {
        if (!bLocalHost && client) sayJoinFailed();
        gotoState(STOP);
      }
      break;
    default:
      break;
  }
}

void ContextNetManager::sayNoResponse(bool bServer, int attempt, const NetAddress& peer) {
  const std::string attemptText = stringFormat(qov->language->get(TextId::NETMANAGERATTEMPTNORESPONSE), attempt);
  GameServerRole::reportFailure(bServer, attemptText + " (" + peer.toString() + ")");
}

void ContextNetManager::sayJoinFailed() {
  sayNoResponse(false, client->connectRequests, client->connectTarget);
  if (gameType != GAME_INTERNET) return;
  const std::string host = client->serverAddress.toString();
  // Picks the message by whether anything was heard from the host: it was heard but no connection
  // came about, or it stayed silent.
  const int why = client->bTargetHeard ? TextId::NETJOINHOSTDEAF : TextId::NETJOINHOSTSILENT;
  addMessage(stringFormat(qov->language->get(why), host.c_str()));
  showText(TextId::NETJOINBLOCKED);
}

// Polled on every PLAY tick after the client has quit. It holds the session open only for the host
// of a LAN or Internet game that ended in game over; the first such call sets the mark and the
// deadline, later ones wait for the acknowledgement or for three seconds to pass.
bool ContextNetManager::isFinalUpdateDelivered() {
  const bool bRemote = gameType == GAME_LAN || gameType == GAME_INTERNET;
  if (!server || !bRemote || client->quitReason != NetRole::QUIT_GAME_OVER) return true;
  if (!finalUpdateDeadline) {
    server->markSent();
    finalUpdateDeadline = now() + FINAL_UPDATE_WAIT;
  }
  return server->isSentMarkAcknowledged() || now() > *finalUpdateDeadline;
}

void ContextNetManager::becomeLanHost() {
  showText(TextId::NETMANAGERCREATESERVER);
  // The joining client borrows masterConnection, so it goes first. The socket is then replaced by
  // one bound to LAN_PORT, the port at which joiners send their broadcasts.
  delete client;
  client = nullptr;
  bLocalHost = true;
  delete masterConnection;
  masterConnection = anyEndpoint(LAN_PORT);
  server = newServer(GAME_LAN, LAN_CONNECTIONS, masterConnection, false);
  if (stopOnClosedEndpoint(masterConnection, true)) return;
  server->start();
  gotoState(WAITINGFORREMOTE);
}

// Hosts without waiting for a remote player, after the start-anyway button or when matching is
// turned off. The server takes over masterConnection, so it is reached at the port that was
// registered.
void ContextNetManager::hostNow() {
  bLocalHost = true;
  server = newServer(gameType, maxPlayers, masterConnection, false);
  server->start();
  gotoState(CREATELOCAL);
}

void ContextNetManager::renderContents() {
  if (server) server->render();
  // A finished context draws neither the game nor the set-up screen.
  if (bDone) return;
  if (clientConnected()) {
    client->render();
    if (client2) client2->render();
    return;
  }
  Context::renderContents();
}

void ContextNetManager::onEnter(bool bFirstTime) {
  Context::onEnter(bFirstTime);
  if (bFirstTime && qov->audio) qov->audio->fadeMusic(0.0f, 1.0);
  // Remote games go on ticking while paused, as other machines take part in them.
  qov->bTickWhilePaused = gameType == GAME_LAN || gameType == GAME_INTERNET;
}

void ContextNetManager::onExit(bool bDone) {
  Context::onExit(bDone);
  if (bDone) saveUserRecords();  // what the game gave the profile and the records, kept at once
  // The menu music returns only when the session is really over, not when another context merely
  // covers it.
  if (!bDone || !qov->audio || !qov->resourceManager) return;
  if (QovBase* music = qov->resourceManager->find("musicMenu", false))
    qov->audio->playMusic(static_cast<SoundStream*>(music));
}

// ---- the master-server exchange

void ContextNetManager::receiveMasterServerReply() {
  if (!masterConnection) return;
  // Takes at most one datagram per tick. Without one, the state simply waits on.
  Packet* datagram = masterConnection->receive();
  if (!datagram) return;
  MasterServerDatagram::Reply reply;
  const bool bValid =
      GameServerRole::isFromMasterServer(datagram) && MasterServerDatagram::read(*datagram, reply, false);
  // Released before the reply is acted on, because acting on it can lead to STOP and reset(),
  // which deletes this connection.
  masterConnection->releasePacket(datagram);
  if (!bValid) return;
  // Replies count only in the state that expects them; a late REGISTERED while waiting for a
  // match, for example, is ignored.
  if (state == REGISTERING && reply.kind == MasterServerDatagram::MASTERERROR) {
    messages->addMessage(stringFormat(qov->language->get(TextId::NETMANAGERRECEIVEDERROR), reply.errorText.c_str()));
    gotoState(STOP);
  } else if (state == REGISTERING && reply.kind == MasterServerDatagram::REGISTERED) {
    showText(TextId::NETMANAGERREGISTRATIONOK);
    heartbeatInterval = reply.interval;
    nextHeartbeatTime = now() + (bDoNotMatch ? heartbeatInterval : askInterval());
    if (bDoNotMatch)
      hostNow();
    else
      gotoState(WAITINGFORMATCH);
  } else if (state == WAITINGFORMATCH && reply.kind == MasterServerDatagram::MATCH) {
    onMatch(reply.peer, reply.bHost, reply.location);
  }
}

void ContextNetManager::onMatch(const NetAddress& peer, bool bHost, const Vec3& peerLocation) {
  bLocalHost = bHost;
  peerAddress = peer;
  messages->addMessage(stringFormat(qov->language->get(TextId::NETMANAGERMATCHEDWITH), peerAddress.toString().c_str()));
  // The map is a extra: it is made once per session and only when both of its images are loaded.
  if (!peerMap && qov->resourceManager && qov->resourceManager->find("worldmap:0", false) &&
      qov->resourceManager->find("pushpin", false)) {
    peerMap = new WorldMap(0.0f, -140.0f, 0.0f, 0.5f, 0);
    peerMap->placePushpin(peerLocation.x, peerLocation.y, peerLocation.z);
    appendChild(peerMap);
  }
  // The probe leaves from the same socket that the server or client then uses for the game.
  sendProbe(peerAddress);
  if (bLocalHost) {
    showText(TextId::NETMANAGERLOCALHOST);
    QOV_ASSERT_MSG(server==NULL, "Assertion failed.");
    server = newServer(gameType, maxPlayers, masterConnection, false);
    server->start();
    gotoState(WAITINGFORREMOTE);
  } else {
    showText(TextId::NETMANAGERREMOTEHOST);
    gotoState(REMOTEHOSTDELAY);
  }
}

void ContextNetManager::sendDatagram(Packet& datagram, const NetAddress& to) { masterConnection->sendRaw(&datagram, to); }

// Serves three cases: registering (reply requested), waiting for a match (both flags false) and
// hosting. Reply requested and hosting exclude each other, and hosting needs a server, whose
// connection count is sent.
void ContextNetManager::sendHeartbeat(bool bReplyRequested, bool bHosting) {
  if (bHosting) {
    QOV_ASSERT_MSG(!bReplyRequested, "Assertion failed.");
    QOV_ASSERT_MSG(server!=NULL, "Assertion failed.");
  }
  if (masterConnection) {
    MasterServerDatagram::Heartbeat h;
    h.bHosting = bHosting;
    h.bReplyRequested = bReplyRequested;
    h.bDoNotMatch = bDoNotMatch;
    h.bFriendsGame = bFriendsGame;
    h.language = qov->defaultLanguage;
    h.gameName = GAME_NAME;
    h.version = stringToDouble(GAME_VERSION);
    h.location = location;
    h.searchRange = searchRange;
    h.clients = bHosting ? server->getConnectionCount() : 0;
    h.maxPlayers = maxPlayers;
    h.keyword = keyword;
    Packet datagram(Packet::MODE_SKIP1);
    MasterServerDatagram::writeHeartbeat(datagram, h);
    sendDatagram(datagram, masterServerAddress);
  }
  const bool bWaiting = !bReplyRequested && !bHosting;
  // Only a waiting game uses the shorter interval. With a heartbeat interval of 60 seconds, say, a
  // host reports every 60, while a waiting game asks after MATCH_ASK_INTERVAL if that is less.
  nextHeartbeatTime = now() + (bWaiting ? askInterval() : heartbeatInterval);
  if (bReplyRequested) startWait(REGISTRATION_WAIT);
}

// A waiting game asks again soon, so that a match lost on the way is sent again.
double ContextNetManager::askInterval() const { return std::min(heartbeatInterval, MATCH_ASK_INTERVAL); }

void ContextNetManager::sendProbe(NetAddress to) {
  if (!masterConnection) return;
  Packet datagram(Packet::MODE_SKIP1);
  MasterServerDatagram::writeProbe(datagram);
  sendDatagram(datagram, to);
  qovLog("ContextNetManager::sendProbe", "Sent probe to %s.", to.toString().c_str());
}

void ContextNetManager::sendWithdrawal() {
  if (!masterConnection) return;
  Packet datagram(Packet::MODE_SKIP1);
  MasterServerDatagram::writeWithdrawal(datagram);
  sendDatagram(datagram, masterServerAddress);
}

// Handles a match that arrives while the game is already running. The host probes the new peer and
// puts off its next heartbeat by five seconds; a reply naming the other side as host cannot apply
// here and is dropped. The datagram is not released here.
void ContextNetManager::onInGameMasterServerPacket(Packet* datagram) {
  const char* method = "ContextNetManager::onInGameMasterServerPacket";
  qovLog(method, "Got in-game packet (t=%.3lf).", now());
  MasterServerDatagram::Reply reply;
  if (!MasterServerDatagram::read(*datagram, reply, true) || reply.kind != MasterServerDatagram::MATCH) return;
  if (!reply.bHost) {
    qovLog(method, "Duplicate packet?");
    return;
  }
  sendProbe(reply.peer);
  nextHeartbeatTime = now() + IN_GAME_MATCH_HEARTBEAT_DELAY;
}

int ContextNetManager::readInt(Packet* datagram) {
  int32_t v = 0;
  datagram->doInt(v);
  return v;
}
