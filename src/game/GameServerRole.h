#pragma once
// The game's serving role: creates MyRootObject as the root, asks the session manager for an
// early heartbeat when players come and go, reports failures to it and hands it the
// master-server datagrams that arrive on a shared endpoint.
#include <string>

#include "engine/Vec3.h"
#include "net/Server.h"

class MyRootObject;

class GameServerRole : public Server {
public:
  static constexpr double UPDATE_PERIOD = 0.05;
  static inline const Vec3 STATUS_POSITION{-390.0f, 280.0f, 0.0f};

  GameServerRole(const std::string& gameName, double version, const std::string& playerName,
                 int gameType, int connectionLimit);
  ~GameServerRole() override;

  // Draws the server's copy of the game and its status overlay only while the debug lock is
  // open and F3 is up.
  void render() override;
  void onConnect(Node* node) override;
  void onDisconnect(Node* node) override;
  void onFailure(std::string text) override;
  void serviceInPacket(Packet* datagram) override;
  RootObject* createRootObject() override;

  // Whether a datagram comes from the master server (same IPv4 address and port); shared by
  // both game roles.
  static bool isFromMasterServer(const Packet* datagram);
  // The master-server datagrams go to the live session manager (dropped without one), all
  // others to the host.
  static void routeDatagram(NetHost* host, Packet* datagram);
  // "%s failure: %s" on the live session manager's screen.
  static void reportFailure(bool bServer, const std::string& text);

private:
  // The root as the game's root, or null.
  MyRootObject* gameRoot() const;
};
