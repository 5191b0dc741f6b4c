#pragma once
// A remote procedure call: one call class per remotely callable method. The sender builds the
// call on the stack, offers it to the active role (sendToPeers) and runs it on its own side
// (executeLocally); a receiving role creates the call through its class factory, reads the
// target and arguments (serializeArgs) and runs it by the same rule.
//
// Flags (not on the wire; both ends take them from the call class):
//   bit 0 EXECUTE_ON_SERVER  the serving side executes the call
//   bit 1 EXECUTE_ON_CLIENT  every client executes the call
//   bit 2 CLIENT_MAY_CALL    a client may originate it; it is then sent to the server
//
// While a call executes, the active role's bExecutesOnServer/bExecutesOnClient hold the call's
// flags, so calls made inside it are not sent a second time.
#include <cstdint>

#include "engine/RuntimeClass.h"

class Node;
class Packet;
class PropertyContainer;
class QovBase;

class RPC {
  QOV_DECLARE_ROOT_CLASS(RPC)
public:
  enum : uint32_t { EXECUTE_ON_SERVER = 1, EXECUTE_ON_CLIENT = 2, CLIENT_MAY_CALL = 4 };

  explicit RPC(uint32_t flags = 0);
  virtual ~RPC();

  // The target (doPointer2), then the arguments. A received call without a target marks the
  // packet as malformed.
  virtual void serializeArgs(Packet& p);
  // The arguments as properties, for the debug views.
  virtual void addPropertiesTo(PropertyContainer* container);
  // The effect on the target.
  virtual void execute();
  // Whether the server may run this call received from the client of `node`; calls that
  // concern a player override it to check that the player belongs to that client.
  virtual bool isAllowedFrom(Node* node);

  // Whether the active role must send this call; fatal for a client originating a call that
  // the server executes and clients may not call.
  bool executeRemotely();
  void saveAndSetRoleFlags();
  // Writes the call into the active role's outgoing packet when executeRemotely says so.
  void sendToPeers();
  // Runs execute when this side executes calls of this kind (always without an active role).
  void executeLocally();
  // The sending convention: sendToPeers, then executeLocally.
  void call();

  bool bExecuteOnServer;
  bool bExecuteOnClient;
  bool bClientMayCall;
  QovBase* target = nullptr;
  bool savedExecutesOnServer = false;
  bool savedExecutesOnClient = false;
};
