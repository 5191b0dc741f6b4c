#pragma once
// One end of the game's UDP protocol. A server accepts up to maxConnections peers, a client
// connects to one server; one Node per peer. Control datagrams (magic 0xFEFDFCFB) carry the
// handshake and disconnect notices; normal datagrams carry one fragment of a reliable,
// ordered, CRC-checked message each. NetRole derives from it and services it from its tick.
//
// Received datagrams are untrusted: anything malformed is dropped with one "WARNING: " line.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/QovBase.h"
#include "net/NetAddress.h"
#include "net/Packet.h"

class Node;
class NetConnection;

class NetHost : public QovBase {
public:
  static constexpr uint32_t CONTROL_MAGIC = 0xFEFDFCFB;
  enum ControlCommand : uint32_t {
    CONTROL_CONNECT = 0,
    CONTROL_ACCEPTED = 1,
    CONTROL_REFUSED = 2,
    CONTROL_DISCONNECT = 3,
  };
  static constexpr int MAX_FRAGMENT = 512;
  static constexpr const char* MIN_VERSION_TEXT = "3.60";
  static constexpr int GAME_NAME_BOUND = 32;
  static constexpr int PLAYER_NAME_BOUND = 16;
  static constexpr int GAME_TYPE_PLAYBACK = 4;

  NetHost(const std::string& gameName, double version, const std::string& playerName,
          int gameType, bool isServer);
  // Disconnect notices to every peer, then the owned connection is deleted.
  ~NetHost() override;

  // Hooks for the role, called while the host is serviced.
  virtual void onConnect(Node* node);
  virtual void onDisconnect(Node* node);
  // A complete received message in reading mode; the host deletes it afterwards (keep no
  // pointer to it). Its sourceNode is the peer it came from.
  virtual void processPacket(Packet* message);
  virtual void onFailure(std::string text);
  // Sends the commands gathered so far (called before a new peer is listed).
  virtual void flush();
  // Dispatch of one received datagram: control or normal.
  virtual void serviceInPacket(Packet* datagram);

  // A message (the content of `message`) to one peer, or to every listed peer in list order.
  void sendReliable(Packet& message, Node* node);
  void broadcast(Packet& message);
  void sendFragment(Packet& message, Node* node, int32_t offset, int32_t length);

  // Receives every waiting datagram, hands each complete message to processPacket and drops
  // peers silent for longer than `timeout`.
  void service();
  void serviceInPacketSpecial(Packet* datagram);
  void serviceInPacketNormal(Packet* datagram, uint32_t id);

  void sendConnectRequest(NetAddress to);
  void sendAccept(Node* node);
  void sendRefuse(const std::string& reason, NetAddress to);
  void sendDisconnect(Node* node);

  Node* addConnection(Packet* datagram, const std::string& name);
  void removeConnection(Node* node, bool notify);
  void disconnectAll();

  Node* findConnection(NetAddress address);
  // Same id and IPv4 address (the port is not compared).
  Node* findConnectionFrom(uint32_t id, NetAddress sender);
  Node* findConnectionByID(uint32_t id);
  // 1 in game type 4 (playback), else the number of Nodes.
  int getConnectionCount();
  bool isFull();
  bool isNameTaken(const std::string& name);

  NetConnection* connection = nullptr;
  bool bOwnsConnection = false;
  uint32_t hostUID = 0;
  int32_t gameType;
  QovBase connections;  // children: Node, in order of acceptance
  int32_t maxConnections = 0;
  double timeout = 5.0;
  // Complete received messages waiting for processPacket, oldest first.
  std::deque<std::unique_ptr<Packet>> inQready;
  bool isServer;
  Packet sendPacket{Packet::MODE_SKIP1};
  std::string gameName;
  double version;
  std::string playerName;

private:
  const char* sideTag() const;
  void print(const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void receiveConnectRequest(Packet* datagram);
  void receiveAccepted(Packet* datagram);
  // The peer's game name and version; false (after refusing another game) when unusable.
  bool readPeerGame(Packet* datagram, double& peerVersion);
  void sendControl(Packet& datagram, NetAddress to);
  void serviceReadyMessages();
  void dropSilentPeers();
  void answerResendRequest(Node* node, Packet* datagram);
  bool receiveFragment(Node* node, Packet* datagram);
};
