#pragma once
// The screen through which every game starts and ends: creates the game's roles and their
// endpoints for the game type, ticks them every frame and draws the client role (which draws
// the game), shows why a game ended, and offers "Try again" and Cancel.
//
// Game types: 0 solo, 1 two players on one machine, 2 local network, 3 internet (through the
// master server), 4 playback of the crash recording. States: 1 REGISTERING ... 8 STOP.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Context.h"
#include "engine/Vec3.h"
#include "net/NetAddress.h"

class GameClientRole;
class GameServerRole;
class MenuItemButton;
class MessageViewer;
class NetConnection;
class NetRole;
class Packet;
class ProgressBar;
class WorldMap;

class ContextNetManager : public Context {
  QOV_DECLARE_CLASS(ContextNetManager)
public:
  enum GameType { GAME_LOCAL = 0, GAME_DOUBLE = 1, GAME_LAN = 2, GAME_INTERNET = 3, GAME_PLAYBACK = 4 };
  enum State {
    REGISTERING = 1,
    WAITINGFORMATCH = 2,
    WAITINGFORREMOTE = 3,
    REMOTEHOSTDELAY = 4,
    CREATELOCAL = 5,
    WAITLOCALCONNECT = 6,
    PLAY = 7,
    STOP = 8,
  };
  static constexpr const char* GAME_NAME = "QZ5";
  static constexpr const char* GAME_VERSION = "3.72";
  static constexpr uint16_t LAN_PORT = 23006;
  // An internet game's endpoint keeps its port from one session to the next (this port, or the
  // last one, while free), so that the master server takes a new session of this copy of the
  // game for the one it replaces, also after a lost WITHDRAW or a killed program.
  static constexpr uint16_t INTERNET_PORT = 23007;
  // A waiting game asks the master server again at least this often, so that a match lost on
  // the way is sent again while its peer still waits for it.
  static constexpr double MATCH_ASK_INTERVAL = 2.0;
  static constexpr int CANCEL_WIDTH = 160;

  ContextNetManager(int gameType, bool bFriendsGame, bool bDoNotMatch);
  ~ContextNetManager() override;

  void onEnter(bool bFirstTime) override;
  void onExit(bool bDone) override;
  void tickContents(double t, double dt) override;
  void renderContents() override;
  void onStateChanged() override;

  // Begins again from nothing (also the action of "Try again").
  void start();
  // Removes every role, the peer map and the master connection.
  void reset();
  void createLocalGame();
  void createDoubleGame();
  void hostNow();
  void onTimeout();
  void requestHeartbeat();
  // Whether a connection from `address` is this copy's own client (the host's player).
  bool isOwnClient(const NetAddress& address) const;

  // The master-server exchange (internet games).
  void sendHeartbeat(bool bReplyRequested, bool bHosting);
  void sendProbe(NetAddress to);
  void sendWithdrawal();
  void onInGameMasterServerPacket(Packet* datagram);
  int readInt(Packet* datagram);

  // Appends one line to the screen's message list (logged as "> %s").
  void addMessage(const std::string& text);
  // The player name every role gets: the current profile's, else playerName.
  static std::string currentPlayerName();
  // A wait of `seconds`; the countdown bar empties towards 0 while it runs.
  void startWait(double seconds);

  // The live session manager (at most one), or null. The application's currentNetManager.
  static ContextNetManager* getCurrent();
  // What the roles need of the application and its settings record: the current profile's
  // name, the master-server address (0.0.0.0:0 when unknown) and the maximum players of an
  // internet host. The front end sets them.
  static std::string playerName;
  static NetAddress masterServerAddress;
  static int maxPlayers;
  // The rest of the settings a heartbeat carries: the search range (0..2), the game keyword
  // and the player's location on the globe ((0, 0, -1) until it is set).
  static int searchRange;
  static std::string keyword;
  static Vec3 location;
  // The port of the last internet endpoint this program opened (0: none yet).
  static uint16_t internetPort;

  // Owned child: the screen's message list (10 lines).
  MessageViewer* messages = nullptr;
  int gameType;
  bool bFriendsGame;
  bool bDoNotMatch;
  double countdown = 0.0;
  double countdownTotal = 0.0;
  int attempts = 0;
  double heartbeatInterval = 600.0;
  double nextHeartbeatTime = 0.0;
  NetConnection* masterConnection = nullptr;
  GameServerRole* server = nullptr;
  GameClientRole* client = nullptr;
  GameClientRole* client2 = nullptr;
  NetAddress peerAddress;
  bool bLocalHost = false;
  std::optional<double> finalUpdateDeadline;  // engine time; empty while no final update is awaited
  // Owned child: the matched peer's location on the world map (only where its picture exists).
  WorldMap* peerMap = nullptr;
  // Owned children. Each is built where its frames are loaded ("percentageBar",
  // "gui-game-button"); an engine without them runs the screen without that widget.
  ProgressBar* countdownBar = nullptr;
  MenuItemButton* cancelButton = nullptr;
  MenuItemButton* tryAgainButton = nullptr;
  MenuItemButton* startAnywayButton = nullptr;

private:
  void buildScreen();
  void gotoState(int s);
  void tickCountdown(double dt);
  void tickState();
  // One datagram of the master-server exchange in REGISTERING or WAITINGFORMATCH.
  void receiveMasterServerReply();
  void onMatch(const NetAddress& peer, bool bHost, const Vec3& peerLocation);
  void sendDatagram(Packet& datagram, const NetAddress& to);
  void tickButtons();
  void enterStop();
  void openHighScoresAfterGameOver();
  void createLocalClient();
  // Replays the crash recording (the file the crash report screen uploads); one that cannot be
  // played says why when the playback ends.
  void startPlayback();
  // "SERVER failure: ..." or "CLIENT failure: ..." and STOP when the endpoint could not be
  // opened (its port is taken); false when it is open.
  bool stopOnClosedEndpoint(const NetConnection* endpoint, bool bServer);
  // A new internet endpoint on internetPort, else INTERNET_PORT, else any free port.
  static NetConnection* internetEndpoint();
  // The time between a waiting game's heartbeats: the interval, at most MATCH_ASK_INTERVAL.
  double askInterval() const;
  void becomeLanHost();
  // "Attempt %d: no response." with the peer's address, as a failure of that side.
  void sayNoResponse(bool bServer, int attempt, const NetAddress& peer);
  // A joiner's connect requests went unanswered: the last attempt, and for an internet game why
  // (the host was never heard, or heard while our requests never reached it) and what to do.
  void sayJoinFailed();
  // True unless this host's game is over and a joiner has yet to acknowledge the last update
  // (waiting at most FINAL_UPDATE_WAIT), so that the disconnect never overtakes the result.
  bool isFinalUpdateDelivered();
  GameServerRole* newServer(int type, int connectionLimit, NetConnection* endpoint, bool bOwned);
  GameClientRole* newClient(int type, NetConnection* endpoint, bool bOwned, bool bSecond);
  bool clientConnected() const;
  void showText(int textId);
  static double now();

  static ContextNetManager* current;
};
