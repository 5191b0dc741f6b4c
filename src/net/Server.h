#pragma once
// The serving end of a game: creates the root object (UID 1), greets each new connection with
// the full state of the tree and tells the root about players who come, go and get their names
// back.
#include <cstdint>
#include <string>

#include "net/NetRole.h"

class RootObject;

class Server : public NetRole {
public:
  Server(const std::string& gameName, double version, const std::string& playerName, int gameType,
         double stepPeriod, int maxConnections);
  ~Server() override;

  // Without an initial state: creates, registers (UID 1) and starts the root. With one: reads
  // it as this role. Fatal without a connection.
  void start(Packet* initialState = nullptr);

  // Sends the full state to the new connection alone, then tells the root.
  void onConnect(Node* node) override;
  void onDisconnect(Node* node) override;
  void onRename(Node* node) override;
  virtual RootObject* createRootObject() = 0;

  // Four 8-bit draws, first most significant, never the control magic.
  static uint32_t drawHostUID();

private:
  RootObject* rootObject();
};
