#pragma once
// The game's client role: draws its copy of the game, keeps the message list where system
// messages and connection events appear, and draws the network status overlay.
#include <string>

#include "engine/Vec3.h"
#include "net/Client.h"

class Context;
class FontQuad;
class MessageViewer;

class GameClientRole : public Client {
public:
  static constexpr int MESSAGE_LINES = 4;
  static constexpr double MESSAGE_HOLD = 4.0;
  // Anchored by its right and bottom edges at the screen's bottom-right corner, MESSAGE_MARGIN
  // inside it; lines wrap at the screen's width less a margin at each side.
  static constexpr int MESSAGE_ALIGNMENT = 40;
  static constexpr float MESSAGE_MARGIN = 6.0f;

  GameClientRole(const std::string& gameName, double version, const std::string& playerName,
                 int gameType);
  ~GameClientRole() override;

  void tick(double t, double dt) override;
  // Nothing while the debug lock is open and F2 is held; the second local client draws the
  // game only.
  void render() override;
  void onConnect(Node* node) override;
  void onDisconnect(Node* node) override;
  void onFailure(std::string text) override;
  void serviceInPacket(Packet* datagram) override;

  // The application's fonts for the message list and the status overlay.
  static FontQuad* messageFont();
  static FontQuad* statusFont();

  // Child of statusContext: the newest MESSAGE_LINES lines, shown for MESSAGE_HOLD seconds
  // after the newest arrived, the last second fading.
  MessageViewer* messageViewer = nullptr;
  Vec3 statusPosition{0.0f, 280.0f, 0.0f};
  // Owned: the plain context that ticks and draws the message list.
  Context* statusContext = nullptr;
};
