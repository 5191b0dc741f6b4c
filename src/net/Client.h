#pragma once
// The client end of a game: connects to a server address, repeating the connect request every
// RETRY_PERIOD until accepted (often enough that a join survives a lossy network within the
// host's wait); the requests follow the host to the port its probes and replies come from
// (NetHost::connectTarget). Takes the server's full state as its first message, and ends on a
// lost connection (quit reason 2, unless the game had already ended otherwise) or the
// emergency key Ctrl+Alt+X (quit reason 7).
#include <string>

#include "net/NetAddress.h"
#include "net/NetRole.h"

class Client : public NetRole {
public:
  static constexpr int KEY_X = 0x2D;
  static constexpr double RETRY_PERIOD = 0.25;

  Client(const std::string& gameName, double version, const std::string& playerName, int gameType,
         double stepPeriod);
  ~Client() override;

  // Stores the server address; the first tick sends the first request. Fatal without a
  // connection.
  void start(NetAddress server);

  void tick(double t, double dt) override;
  void onConnect(Node* node) override;
  void onDisconnect(Node* node) override;
  // The first message processed gets the post-spawn pass over every object.
  void processPacket(Packet* p) override;

  NetAddress serverAddress;  // as given to start; the requests go to connectTarget
  double nextConnectTime = 0.0;
  int connectRequests = 0;  // sent since start
  bool bNeedPostSpawn = true;
};
