#pragma once
// Root of a running game's replicated tree (UID 1 on every peer): the list of player records,
// the game controller, the save games a solo game resumes from, the overlay shown over the
// game (pause menu, cut-scenes) and, on clients of network games, the chat entry. Answers the
// player lookups, hands out player ids and turns joins and leaves into records and system
// messages.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ObjectLink.h"
#include "net/RootObject.h"

class Context;
class NetRole;
class GameController;
class Packet;
class PlayerInfo;

class MyRootObject : public RootObject {
  QOV_DECLARE_CLASS(MyRootObject)
public:
  static constexpr int MAX_PLAYER_IDS = 16;
  static constexpr int KEY_ESCAPE = 1;
  static constexpr int KEY_PAUSE = 197;

  MyRootObject() = default;
  // Destroys the overlay, deletes the chat entry and both save games.
  ~MyRootObject() override;

  void tick(double time, double dt) override;
  void render() override;
  void netReplicate(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  void start() override;
  void server_playerConnected(Node* node) override;
  void server_playerDisconnected(Node* node) override;
  // The player's record takes the connection's new name, on every peer.
  void server_playerRenamed(Node* node) override;

  PlayerInfo* findLocalPlayerInfo();
  PlayerInfo* findSoloPlayerInfo();
  PlayerInfo* findRandomPlayerInfo_local();
  PlayerInfo* findPlayerInfoByHostUID(uint32_t hostUID);
  int countPlayers();
  int getAvailablePlayerID();

  // Replicated calls.
  void setOverlay(Context* overlay);             // flags 3
  void requestSkipOverlay(int32_t overlayUID);   // flags 5
  void skipOverlay();                            // flags 3
  void addSystemMessage(const std::string& text, bool bBeep);  // flags 2

  void local_setOverlay(Context* overlay);
  void local_requestSkipOverlay(int32_t overlayUID);
  void local_skipOverlay();
  void local_addSystemMessage(const std::string& text, bool bBeep);

  // Server: the host's own client connects after its first joiner (a hosted game waits for one),
  // so it misses the system messages said before. The newest of them are kept until it comes;
  // taking them stops the keeping, and they are sent to that client alone once it has the state.
  struct SystemMessage {
    std::string text;
    bool bBeep = false;
  };
  std::vector<SystemMessage> server_takeMessagesBeforeHostClient();
  void server_sendSystemMessages(const std::vector<SystemMessage>& messages, NetRole& server, Node* to);

  // The overlay pieces that come from the front-end code: the chat entry of network games and
  // the screen fade's return to clear when an overlay starts or ends (GameWiring::install
  // fills them all).
  struct Hooks {
    Context* (*createChatEntry)() = nullptr;
    void (*hidePointer)() = nullptr;
    int (*chatKey)() = nullptr;
    // The current profile's save game of a kind (0 wave progress, 1 planet checkpoint), a new
    // packet positioned for reading, or null.
    Packet* (*loadSavegame)(int kind) = nullptr;
  };
  static Hooks hooks;

  // "%s %s |   %s" on the console with the role tag of THEROLE.
  static void consolePrint(const char* function, const std::string& message);
  // The active role's root as the game's root, or null.
  static MyRootObject* get();
  // The active root's restored save game of a kind (0 wave progress, 1 planet checkpoint), or null.
  static Packet* savedGame(int kind);

  QovBase* playerInfoList = nullptr;
  GameController* gameController = nullptr;
  Packet* savegames[2] = {nullptr, nullptr};
  Context* contextOverlay = nullptr;
  // Server: the pause overlay last opened and the host UID of the player who opened it.
  int32_t pauseOverlayUID = 0;
  uint32_t pauseOpenerUID = 0;
  // Follows contextOverlay: the overlay is an orphan of the role, which may delete it first.
  ObjectLink overlayLink{this};
  void holdOverlay(Context* overlay);
  bool onEvent(ObjectEvent* event) override;
  Context* chatEntry = nullptr;

private:
  std::vector<SystemMessage> messagesBeforeHostClient;
  bool bHostClientIn = false;

  void tickChatEntry(double time, double dt);
  void openPauseOnKey();
  void loadSavegames();
  void createGameController();
};
