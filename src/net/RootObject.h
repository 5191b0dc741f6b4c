#pragma once
// Base of the root of a replicated tree: registered as UID 1 by the serving role and re-created
// under UID 1 on every client. The serving role calls start once and the player slots when
// connections come and go. Its property list carries the active role's object UID counter, so
// a client's counter follows the server's with every copy of the root.
#include <cstdint>

#include "engine/QovBase.h"

class Node;

class RootObject : public QovBase {
  QOV_DECLARE_CLASS(RootObject)
public:
  RootObject() = default;
  ~RootObject() override = default;

  // QovBase's properties, then "THEROLE->nextObjectUID" (unsigned varint).
  void addPropertiesTo(PropertyContainer* container) override;

  virtual void start();
  virtual void server_playerConnected(Node* node);
  virtual void server_playerDisconnected(Node* node);
  // The connection's player name changed (NetHost::removeConnection gave a name back).
  virtual void server_playerRenamed(Node* node);

  // Seeds the shared random generator of every peer alike.
  void rpc_seedRandom(uint32_t seed);
};
