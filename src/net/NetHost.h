#pragma once
// One end of the game's UDP protocol. A server accepts up to maxConnections peers, a client
// connects to one server; one Node per peer. Control datagrams (magic 0xFEFDFCFB) carry the
// handshake and disconnect notices; normal datagrams carry one fragment of a reliable,
// ordered, CRC-checked message each. NetRole derives from it and services it from its tick.
//
// Received datagrams are untrusted: anything malformed is dropped with one "WARNING: " line. An
// accept or refusal counts only from the peer asked (isConnectTarget), a disconnect notice only
// from a listed peer's address with its id; a server is refused by nobody.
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
  // A disconnect notice is not acknowledged: it goes out this many times, so that one lost
  // datagram does not keep the peer's place taken until it times out.
  static constexpr int DISCONNECT_COPIES = 3;
  static constexpr const char* MIN_VERSION_TEXT = "3.60";
  static constexpr int GAME_NAME_BOUND = 32;
  static constexpr int PLAYER_NAME_BOUND = 16;
  static constexpr int GAME_TYPE_PLAYBACK = 4;
  // Interface broadcast addresses a LAN connect request goes to besides 255.255.255.255.
  static constexpr int MAX_BROADCAST_INTERFACES = 16;

  NetHost(const std::string& gameName, double version, const std::string& playerName,
          int gameType, bool isServer);
  // Disconnect notices to every peer, then the owned connection is deleted.
  ~NetHost() override;

  // Hooks for the role, called while the host is serviced.
  virtual void onConnect(Node* node);
  virtual void onDisconnect(Node* node);
  // A listed peer's name changed (it got back the name it asked for).
  virtual void onRename(Node* node);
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

  // To `to`, which becomes connectTarget; a request to 255.255.255.255 goes to the broadcast
  // address of every IPv4 interface too, so that a LAN without a default route is reached.
  void sendConnectRequest(NetAddress to);
  void sendAccept(Node* node);
  void sendRefuse(const std::string& reason, NetAddress to);
  void sendDisconnect(Node* node);
  // A disconnect notice in the name of `id`, sent `copies` times.
  void sendDisconnectAs(uint32_t id, NetAddress to, int copies);

  Node* addConnection(Packet* datagram, const std::string& name);
  // Drops the peer; a peer that carries a number only because this one had its name gets its
  // own name back (a player who rejoined before the old session was gone).
  void removeConnection(Node* node, bool notify);
  void disconnectAll();

  Node* findConnection(NetAddress address);
  // A listed peer on the sender's port that has sent nothing since its accept: a request from
  // another address of the same port is that peer's own request arriving another way.
  Node* findUnheardPeerOnPort(NetAddress sender);
  // Same id and IPv4 address (the port is not compared).
  Node* findConnectionFrom(uint32_t id, NetAddress sender);
  Node* findConnectionByID(uint32_t id);
  // 1 in game type 4 (playback), else the number of Nodes.
  int getConnectionCount();
  bool isFull();
  bool isNameTaken(const std::string& name);
  // Whether `sender` is the peer this host asks to connect to: connectTarget itself, or any
  // address on its port when the request is broadcast. Only that peer's accept or refusal is
  // believed (and only while no connection exists).
  bool isConnectTarget(NetAddress sender) const;
  // Marks what has been sent to every listed peer so far; isSentMarkAcknowledged holds once
  // every peer still listed has acknowledged up to its mark.
  void markSent();
  bool isSentMarkAcknowledged();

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
  // Where the last connect request went (0.0.0.0:0 before the first); a client still connecting
  // moves it to the port its target's probes and replies come from (see hearFromTarget).
  NetAddress connectTarget;
  // A probe or reply came from the target's IPv4 address while connecting (set by
  // hearFromTarget; cleared by the client's start).
  bool bTargetHeard = false;

private:
  const char* sideTag() const;
  void print(const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A client that asks one host (not a broadcast) and has no connection yet.
  bool isConnecting() const;
  // A probe, accept or refusal from `sender` while connecting: from the target's IPv4 address it
  // counts as heard, and from another port of that address (a home router that mapped the
  // host's datagrams to a new public port) it moves connectTarget there: true, and the datagram
  // is not taken further; the next request to the new port gets a fresh answer. Only control
  // datagrams of this protocol from the target's own address move it, and only until connected.
  bool hearFromTarget(NetAddress sender);
  void receiveConnectRequest(Packet* datagram);
  void receiveAccepted(Packet* datagram);
  void receiveRefusal(Packet* datagram);
  // An accept while connected: a second place given to a copy of our request (the assigned id
  // is not ours) is given back at once with a disconnect notice in that id's name.
  void giveBackExtraPlace(Packet* datagram);
  void receiveDisconnect(Packet* datagram);
  // A failure caused by the peer, shown under the warnings' rate limit.
  void reportPeerFailure(NetAddress sender, const std::string& text);
  // The peer's game name and version; false (after refusing another game) when unusable.
  bool readPeerGame(Packet* datagram, double& peerVersion);
  void sendControl(Packet& datagram, NetAddress to);
  void serviceReadyMessages();
  void dropSilentPeers();
  // Every listed peer whose asked-for name is free again takes it, in list order.
  void giveBackNames();
  void answerResendRequest(Node* node, Packet* datagram);
  bool receiveFragment(Node* node, Packet* datagram);
};
