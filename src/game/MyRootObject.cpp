/*
 * Holds the top of a running game: the game controller, the list of players and at most one
 * overlay, such as the pause, that suspends play. Changes that several peers must see go out as
 * calls derived from RootCall, whose execute leads to the matching local_ method on each peer. The
 * server creates players, opens the pause and closes overlays, while clients can only request a
 * close. Code that changes contextOverlay goes through holdOverlay, so that the pointer and its
 * link agree, and onEvent clears it when the object vanishes.
 */
#include "game/MyRootObject.h"

#include <utility>

#include "audio/Sound.h"
#include "effects/ContextPause.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Console.h"
#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyPointer.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/MessageViewer.h"
#include "game/GameClientRole.h"
#include "game/GameController.h"
#include "game/PlayerInfo.h"
#include "graphics/ResourceManager.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Node.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"

QOV_IMPLEMENT_HASHED_CLASS(MyRootObject, RootObject);

MyRootObject::Hooks MyRootObject::hooks;

namespace {

// Being [[noreturn]], it lets callers use the tested value right after the check.
[[noreturn]] void failStatement(const char* statement, const char* function, int line) {
  ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d", "Assertion failed.",
                      statement, function, "MyRootObject", line);
}

// The cast is unchecked: it relies on the constructors being given the root and on the class check
// in RootCall::serializeArgs for received calls.
MyRootObject* rootOf(RPC* call) { return static_cast<MyRootObject*>(call->target); }

// Base of the root's calls: a received call must name the game's root.
class RootCall : public RPC {
  QOV_DECLARE_CLASS(RootCall)
public:
  explicit RootCall(uint32_t flags = 0, QovBase* root = nullptr) : RPC(flags) { target = root; }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // Tested on reading only, once the base has read the target and the packet is still free of
    // errors.
    if (!p.bWriting && !p.hasError() && target && !target->getClass()->isDerivedFrom(&MyRootObject::classRecord))
      p.fail("call target is not the game's root");
  }
};

class CallSetOverlay : public RootCall {
  QOV_DECLARE_CLASS(CallSetOverlay)
public:
  explicit CallSetOverlay(QovBase* root = nullptr, QovBase* overlay = nullptr)
      : RootCall(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT, root), overlay(overlay) {}
  void serializeArgs(Packet& p) override {
    RootCall::serializeArgs(p);
    p.doPointer2(overlay);
    // The overlay stays a plain QovBase until this test, because execute casts it to Context
    // unchecked. Null is accepted and means no overlay.
    if (!p.bWriting && !p.hasError() && overlay && !overlay->getClass()->isDerivedFrom(&Context::classRecord))
      p.fail("overlay is not a context");
  }
  void execute() override { rootOf(this)->local_setOverlay(static_cast<Context*>(overlay)); }
  QovBase* overlay;
};

class CallRequestSkipOverlay : public RootCall {
  QOV_DECLARE_CLASS(CallRequestSkipOverlay)
public:
  // Runs on the server alone and may come from a client. The uid names the overlay the sender saw,
  // so a late request cannot close a newer one.
  explicit CallRequestSkipOverlay(QovBase* root = nullptr, int32_t uid = 0)
      : RootCall(EXECUTE_ON_SERVER | CLIENT_MAY_CALL, root), uid(uid) {}
  void serializeArgs(Packet& p) override {
    RootCall::serializeArgs(p);
    p.doInt(uid);
  }
  void execute() override { rootOf(this)->local_requestSkipOverlay(uid); }
  int32_t uid;
};

class CallSkipOverlay : public RootCall {
  QOV_DECLARE_CLASS(CallSkipOverlay)
public:
  // Has no CLIENT_MAY_CALL flag, so clients go through CallRequestSkipOverlay.
  explicit CallSkipOverlay(QovBase* root = nullptr) : RootCall(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT, root) {}
  void execute() override { rootOf(this)->local_skipOverlay(); }
};

class CallAddSystemMessage : public RootCall {
  QOV_DECLARE_CLASS(CallAddSystemMessage)
public:
  // Executed on clients only, which the check in local_addSystemMessage demands.
  explicit CallAddSystemMessage(QovBase* root = nullptr, const std::string& text = "", bool bBeep = false)
      : RootCall(EXECUTE_ON_CLIENT, root), text(text), bBeep(bBeep) {}
  void serializeArgs(Packet& p) override {
    RootCall::serializeArgs(p);
    p.doUString(text, 256);
    p.doBool(bBeep);
  }
  void execute() override { rootOf(this)->local_addSystemMessage(text, bBeep); }
  std::string text;
  bool bBeep;
};

// Only the derived calls are created from their class records, so the base needs no factory.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(RootCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS(CallSetOverlay, RootCall);
QOV_IMPLEMENT_HASHED_CLASS(CallRequestSkipOverlay, RootCall);
QOV_IMPLEMENT_HASHED_CLASS(CallSkipOverlay, RootCall);
QOV_IMPLEMENT_HASHED_CLASS(CallAddSystemMessage, RootCall);

}  // namespace

MyRootObject::~MyRootObject() {
  // Saved in a local because holdOverlay clears the member; the link is released before the object
  // is destroyed.
  Context* overlay = contextOverlay;
  holdOverlay(nullptr);
  if (overlay) overlay->destroy();
  delete chatEntry;
  chatEntry = nullptr;
  // The root owns the loaded savegame packets, so pointers obtained from savedGame end with it.
  for (Packet*& p : savegames) {
    delete p;
    p = nullptr;
  }
}

MyRootObject* MyRootObject::get() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role || !role->root || !role->root->getClass()->isDerivedFrom(&classRecord)) return nullptr;
  return static_cast<MyRootObject*>(role->root);
}

// Valid kinds are 0 and 1; other values, a missing root or an empty slot give null.
Packet* MyRootObject::savedGame(int kind) {
  MyRootObject* root = get();
  return root && kind >= 0 && kind < 2 ? root->savegames[kind] : nullptr;
}

void MyRootObject::consolePrint(const char* function, const std::string& message) {
  if (!qov->console) return;
  NetRole* role = QovNetwork::getActiveRole();
  // Both tags are seven characters wide, which keeps the console columns aligned; having no role
  // counts as client.
  const char* tag = role && role->isServer ? "S      " : "     C ";
  qov->console->print("%s %s |   %s", tag, function, message.c_str());
}

void MyRootObject::addPropertiesTo(PropertyContainer* container) {
  RootObject::addPropertiesTo(container);
  container->add(new PropertyPointer("gameController", 0, reinterpret_cast<QovBase**>(&gameController),
                                     &GameController::classRecord));
  container->add(new PropertyPointer("playerInfoList", 0, &playerInfoList, &QovBase::classRecord));
  container->add(new PropertyPointer("contextOverlay", 0, reinterpret_cast<QovBase**>(&contextOverlay),
                                     &Context::classRecord));
}

// Read and write share this code, so the order of the fields must stay the same on both ends. The
// references pass through plain QovBase pointers, since a received one may be of another class.
void MyRootObject::netReplicate(Packet& p) {
  QovBase::netReplicate(p);
  QovBase* controller = gameController;
  p.doPointer2(controller);
  p.doPointer2(playerInfoList);
  QovBase* overlay = contextOverlay;
  p.doPointer2(overlay);
  if (!p.bWriting) {
    // Received references of the wrong kind read as none.
    gameController = controller && controller->getClass()->isDerivedFrom(&GameController::classRecord)
                         ? static_cast<GameController*>(controller)
                         : nullptr;
    // Goes through holdOverlay rather than a plain assignment, so the reader's link watches the
    // received object too.
    holdOverlay(overlay && overlay->getClass()->isDerivedFrom(&Context::classRecord)
                    ? static_cast<Context*>(overlay)
                    : nullptr);
  }
  // The reader takes over the sender's counter for object numbers.
  p.doUInt(THEROLE->nextObjectUID);
}

void MyRootObject::start() {
  RootObject::start();
  playerInfoList = new QovBase();
  THEROLE->registerObject(playerInfoList, 0);
  rpc_addChild(playerInfoList);
  // Done before the controller is created, so the savegames array is already filled when its
  // construct runs.
  if (THEROLE->gameType == NetRole::GAME_LOCAL) loadSavegames();
  createGameController();
}

void MyRootObject::loadSavegames() {
  if (!hooks.loadSavegame) return;
  for (int kind = 0; kind < 2; kind++) {
    savegames[kind] = hooks.loadSavegame(kind);
    if (!savegames[kind]) continue;
    consolePrint("MyRootObject::start", stringFormat("Found savegame type %d.", kind));
    // The first kind found wins: with kind 0 present, kind 1 is not asked for and its slot stays
    // null.
    return;
  }
}

void MyRootObject::createGameController() {
  // Registered first, then constructed, then announced to the peers and attached last, the same
  // sequence as for a PlayerInfo.
  gameController = new GameController();
  THEROLE->registerObject(gameController, 0);
  gameController->construct();
  gameController->rpc_netPostReplicate();
  gameController->rpc_netPostSpawn();
  rpc_addChild(gameController);
}

void MyRootObject::server_playerConnected(Node* node) {
  PlayerInfo* pi = new PlayerInfo();
  THEROLE->registerObject(pi, 0);
  // The ID is picked while the new player is still outside playerInfoList, so its own unset ID
  // plays no part in the search.
  pi->construct(node->nodeUID, getAvailablePlayerID(), node->name);
  pi->rpc_netPostReplicate();
  pi->rpc_netPostSpawn();
  playerInfoList->rpc_addChild(pi);
  consolePrint("MyRootObject::server_playerConnected", stringFormat("Player '%s' joined.", node->name.c_str()));
  addSystemMessage(stringFormat(qov->language->get(TextId::PLAYERJOINED), pi->name.c_str()), false);
  // Gathers the low bytes of four draws, the first ending up on top: 0x12, 0x34, 0x56, 0x78 give
  // 0x12345678. The replicated call then hands the seed on.
  uint32_t seed = 0;
  for (int i = 0; i < 4; i++) seed = (seed << 8) | (static_cast<uint32_t>(crtRand()) & 0xFF);
  rpc_seedRandom(seed);
}

void MyRootObject::server_playerDisconnected(Node* node) {
  PlayerInfo* pi = findPlayerInfoByHostUID(node->nodeUID);
  // A leaving node must have a player, so a failed search is fatal here, unlike in
  // server_playerRenamed.
  if (!pi) failStatement("pi!=NULL", "MyRootObject::server_playerDisconnected", __LINE__);
  consolePrint("MyRootObject::server_playerDisconnected", stringFormat("Player '%s' left.", pi->name.c_str()));
  addSystemMessage(stringFormat(qov->language->get(TextId::PLAYERLEFT), pi->name.c_str()), false);
  // A pause whose opener leaves closes for the others.
  if (contextOverlay && contextOverlay->objectUID == pauseOverlayUID && pauseOpenerUID == node->nodeUID) skipOverlay();
  // Comes last, because the messages above still read the player's name.
  pi->destroy();
}

void MyRootObject::server_playerRenamed(Node* node) {
  PlayerInfo* pi = findPlayerInfoByHostUID(node->nodeUID);
  if (!pi) return;
  consolePrint("MyRootObject::server_playerRenamed",
               stringFormat("Player '%s' is '%s' again.", pi->name.c_str(), node->name.c_str()));
  pi->name = node->name;
  // The name was changed directly on the object, so the new state has to be sent explicitly.
  THEROLE->writeCopy(pi);
}

PlayerInfo* MyRootObject::findLocalPlayerInfo() {
  if (THEROLE->isServer) failStatement("THEROLE->isClient()", "MyRootObject::findLocalPlayerInfo", __LINE__);
  return findPlayerInfoByHostUID(THEROLE->hostUID);
}

PlayerInfo* MyRootObject::findSoloPlayerInfo() {
  if (THEROLE->gameType != NetRole::GAME_LOCAL)
    failStatement("THEROLE->gameType==NetRole::GAME_LOCAL", "MyRootObject::findSoloPlayerInfo", __LINE__);
  // Exactly one player must be present, which makes the first child of the list the right one.
  if (countPlayers() != 1) failStatement("countPlayers()==1", "MyRootObject::findSoloPlayerInfo", __LINE__);
  return static_cast<PlayerInfo*>(QovBase::fromLink(playerInfoList->firstChild));
}

PlayerInfo* MyRootObject::findRandomPlayerInfo_local() {
  // The draw is made locally and not replicated, so a role whose code runs on both sides is
  // refused: each side could pick another player.
  if (THEROLE->bExecutesOnServer && THEROLE->bExecutesOnClient)
    failStatement("!(THEROLE->bExecutesOnServer && THEROLE->bExecutesOnClient)",
                  "MyRootObject::findRandomPlayerInfo_local", __LINE__);
  int n = countPlayers();
  if (n == 0) return nullptr;
  // The empty list has returned already, as % 0 would be undefined. With n = 3 and k = 1 the loop
  // passes the first child and returns the second.
  int k = crtRand() % n;
  for (BasicLinkIterator it(playerInfoList); !it.bEnd; it.next()) {
    if (k-- == 0) return static_cast<PlayerInfo*>(QovBase::fromLink(it.current));
  }
  return nullptr;
}

PlayerInfo* MyRootObject::findPlayerInfoByHostUID(uint32_t uid) {
  if (!playerInfoList) return nullptr;
  for (BasicLinkIterator it(playerInfoList); !it.bEnd; it.next()) {
    QovBase* o = QovBase::fromLink(it.current);
    // The class is checked before hostUID is read, so other children of the list are passed over.
    if (o && o->getClass()->isDerivedFrom(&PlayerInfo::classRecord) && static_cast<PlayerInfo*>(o)->hostUID == uid)
      return static_cast<PlayerInfo*>(o);
  }
  return nullptr;
}

int MyRootObject::countPlayers() { return playerInfoList ? playerInfoList->countChildren() : 0; }

// Gives the lowest free ID, so numbers of departed players are reused: with 0 and 2 taken the
// result is 1. IDs outside the range are ignored, which keeps the array access in bounds.
int MyRootObject::getAvailablePlayerID() {
  bool used[MAX_PLAYER_IDS] = {};
  for (BasicLinkIterator it(playerInfoList); !it.bEnd; it.next()) {
    auto* pi = static_cast<PlayerInfo*>(QovBase::fromLink(it.current));
    if (pi && pi->playerID >= 0 && pi->playerID < MAX_PLAYER_IDS) used[pi->playerID] = true;
  }
  for (int id = 0; id < MAX_PLAYER_IDS; id++)
    if (!used[id]) return id;
  QOV_ERROR("No available player IDs!");
  return -1;
}

void MyRootObject::tick(double time, double dt) {
  tickChatEntry(time, dt);
  // An overlay freezes the game: only the players and the overlay itself advance, not the other
  // children.
  if (contextOverlay) {
    if (playerInfoList) playerInfoList->tick(time, dt);
    ClientScope scope;
    // The overlay is tested again because the players' tick may have ended it.
    if (!scope.isServer && contextOverlay) contextOverlay->frameTick(time, dt);
  } else {
    QovBase::tick(time, dt);
  }
  // Runs after the ticks above, so a pause opened here gets its first tick in a later call at the
  // earliest.
  openPauseOnKey();
}

void MyRootObject::tickChatEntry(double time, double dt) {
  {
    ClientScope scope;
    int type = THEROLE->gameType;
    if (!scope.isServer && (type == 2 || type == 3)) {
      int key = hooks.chatKey ? hooks.chatKey() : 0;
      QovInput* input = qov->input;
      // True in the one frame where the key goes from down (0x80 set) to up. The range test comes
      // first, as the key indexes both arrays; without a hook the key is 0 and fails it.
      bool released = input && key > 0 && key < QovInput::KEY_COUNT && (input->prevKeys[key] & 0x80) &&
                      !(input->keys[key] & 0x80);
      if (!chatEntry && released && hooks.createChatEntry) chatEntry = hooks.createChatEntry();
      // A finished entry is removed before the tick below, which therefore meets a live entry or
      // none.
      if (chatEntry && chatEntry->bDone) {
        delete chatEntry;
        chatEntry = nullptr;
      }
    }
  }
  if (chatEntry) chatEntry->frameTick(time, dt);
}

void MyRootObject::openPauseOnKey() {
  ServerScope scope;
  // The server side decides, and an open overlay blocks a second one.
  if (scope.isClient || contextOverlay || !playerInfoList) return;
  for (BasicLinkIterator it(playerInfoList); !it.bEnd; it.next()) {
    auto* pi = static_cast<PlayerInfo*>(QovBase::fromLink(it.current));
    if (!pi || (pi->keyCode != KEY_ESCAPE && pi->keyCode != KEY_PAUSE)) continue;
    Context* pause = new ContextPause;
    THEROLE->registerObject(pause, 0);
    // Both numbers are noted before the overlay is announced; server_playerDisconnected compares
    // them to close the pause when its opener leaves.
    pauseOverlayUID = pause->objectUID;
    pauseOpenerUID = pi->hostUID;
    setOverlay(pause);
    // One pause is enough: if several players press in the same frame, the first in the list
    // becomes the opener.
    return;
  }
}

void MyRootObject::render() {
  if (contextOverlay) {
    // The pause shows the game beneath it: the second local player's panels stay, as the first's do.
    if (!THEROLE->bExtraLocalClient)
      contextOverlay->frameRender();
    else if (gameController && contextOverlay->getClass()->isDerivedFrom(&ContextPause::classRecord))
      gameController->frameRender();
  } else {
    QovBase::render();
  }
  // Drawn last, so the chat entry lies on top of the game and the overlay.
  if (chatEntry) chatEntry->frameRender();
}

void MyRootObject::setOverlay(Context* overlay) { CallSetOverlay(this, overlay).call(); }
void MyRootObject::requestSkipOverlay(int32_t uid) { CallRequestSkipOverlay(this, uid).call(); }
void MyRootObject::skipOverlay() { CallSkipOverlay(this).call(); }
void MyRootObject::addSystemMessage(const std::string& text, bool bBeep) {
  CallAddSystemMessage(this, text, bBeep).call();
  // Until the host's own client has joined, the server also keeps each message, because that
  // client cannot have received the call.
  if (bHostClientIn || !THEROLE || !THEROLE->isServer) return;
  messagesBeforeHostClient.push_back({text, bBeep});
  // Beyond the limit the oldest message goes, so the newest MESSAGE_LINES remain.
  if (messagesBeforeHostClient.size() > size_t(GameClientRole::MESSAGE_LINES))
    messagesBeforeHostClient.erase(messagesBeforeHostClient.begin());
}

std::vector<MyRootObject::SystemMessage> MyRootObject::server_takeMessagesBeforeHostClient() {
  // Setting the flag ends the collecting for good; a second call returns an empty list.
  bHostClientIn = true;
  return std::exchange(messagesBeforeHostClient, {});
}

void MyRootObject::server_sendSystemMessages(const std::vector<SystemMessage>& messages, NetRole& server, Node* to) {
  if (messages.empty()) return;
  // The calls are packed in their stored order into one packet for a single node. Using call()
  // instead would repeat them to clients that already have them.
  Packet calls(Packet::MODE_SKIP1);
  for (const SystemMessage& m : messages) {
    CallAddSystemMessage call(this, m.text, m.bBeep);
    server.sendRPC(&call, &calls);
  }
  server.sendReliable(calls, to);
}

void MyRootObject::local_setOverlay(Context* overlay) {
  {
    ClientScope scope;
    // A null overlay skips the entry steps and merely clears the held one.
    if (!scope.isServer && overlay) {
      if (hooks.hidePointer) hooks.hidePointer();
      overlay->onEnter(true);
    }
  }
  holdOverlay(overlay);
}

void MyRootObject::holdOverlay(Context* overlay) {
  contextOverlay = overlay;
  // The link raises EVENT_LINK_CLEARED when the overlay goes away by another path, and onEvent
  // then drops the raw pointer.
  overlayLink.set(overlay);
}

bool MyRootObject::onEvent(ObjectEvent* event) {
  // The link's address tells this event apart from those of other links.
  if (event->code == ObjectEvent::EVENT_LINK_CLEARED && event->data1 == reinterpret_cast<intptr_t>(&overlayLink))
    contextOverlay = nullptr;
  return RootObject::onEvent(event);
}

void MyRootObject::local_requestSkipOverlay(int32_t uid) {
  // If two players ask to skip overlay 57, the first request closes it; the second finds no
  // overlay or another uid and does nothing.
  if (contextOverlay && contextOverlay->objectUID == uid) skipOverlay();
}

void MyRootObject::local_skipOverlay() {
  if (!contextOverlay) return;
  {
    ClientScope scope;
    if (!scope.isServer) {
      if (hooks.hidePointer) hooks.hidePointer();
      // onExit needs the overlay alive and still held, so it precedes the release below.
      contextOverlay->onExit(true);
    }
  }
  Context* overlay = contextOverlay;
  // Cleared before destroy, so nothing that runs during the destruction can reach the dying
  // overlay through the root.
  holdOverlay(nullptr);
  overlay->destroy();
  ServerScope scope;
  // On the server side every player gets bResetControls once the overlay is closed.
  if (scope.isClient || !playerInfoList) return;
  for (BasicLinkIterator it(playerInfoList); !it.bEnd; it.next())
    if (auto* pi = static_cast<PlayerInfo*>(QovBase::fromLink(it.current))) pi->bResetControls = true;
}

void MyRootObject::local_addSystemMessage(const std::string& text, bool bBeep) {
  if (THEROLE->isServer) failStatement("THEROLE->isClient()", "MyRootObject::local_addSystemMessage", __LINE__);
  // The cast depends on the check above: in this game a role that is not the server must be a
  // GameClientRole.
  static_cast<GameClientRole*>(THEROLE)->messageViewer->addMessage(text);
  if (!bBeep || !qov->resourceManager || !qov->audio) return;
  // The beep is optional: if the sound is not found, the message is still shown.
  if (QovBase* sound = qov->resourceManager->find("messageBeep", false)) static_cast<Sound*>(sound)->play();
}
