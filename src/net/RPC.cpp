/*
 * Decides where one call runs, by comparing the call's own flags with those of the active role.
 * The call method first lets sendToPeers hand it to the role, if executeRemotely agrees, and then
 * lets executeLocally run it here. While execute runs, the role carries the call's flags, which is
 * what keeps nested calls from going out again.
 */
#include "net/RPC.h"

#include "engine/ErrorManager.h"
#include "engine/QovBase.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_CREATABLE_CLASS(RPC, void, "RPC");

RPC::RPC(uint32_t flags)
    : bExecuteOnServer((flags & EXECUTE_ON_SERVER) != 0),
      bExecuteOnClient((flags & EXECUTE_ON_CLIENT) != 0),
      bClientMayCall((flags & CLIENT_MAY_CALL) != 0) {}

RPC::~RPC() = default;

void RPC::serializeArgs(Packet& p) {
  p.doPointer2(target);
  // Checked only when reading, and skipped on a packet that has already failed.
  if (!p.bWriting && !target && !p.hasError()) p.fail("remote call without a target");
}

void RPC::addPropertiesTo(PropertyContainer*) {}

void RPC::execute() {}

bool RPC::isAllowedFrom(Node*) { return true; }

bool RPC::executeRemotely() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role) return false;
  // Example: flags 5 (server, client may call) on a client outside any call give true, and
  // executeLocally then skips execute there because bExecuteOnClient is false.
  bool sendToServer = !role->isServer && bExecuteOnServer && !role->bExecutesOnServer;
  if (sendToServer && !bClientMayCall)
    QOV_ERROR(stringFormat("Can't call '%s::%s' client-side.",
                           target ? target->getClass()->name.c_str() : "(null)",
                           getClass()->name.c_str())
                  .c_str());
  if (role->isServer && bExecuteOnClient && !role->bExecutesOnClient) return true;
  return sendToServer;
}

void RPC::saveAndSetRoleFlags() {
  // Needs an active role; executeLocally has already returned when there is none.
  NetRole* role = QovNetwork::getActiveRole();
  savedExecutesOnServer = role->bExecutesOnServer;
  savedExecutesOnClient = role->bExecutesOnClient;
  role->bExecutesOnServer = bExecuteOnServer;
  role->bExecutesOnClient = bExecuteOnClient;
}

void RPC::sendToPeers() {
  if (executeRemotely()) QovNetwork::getActiveRole()->sendRPC(this);
}

void RPC::executeLocally() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role) return execute();
  if (!(role->isServer ? bExecuteOnServer : bExecuteOnClient)) return;
  saveAndSetRoleFlags();
  execute();
  // Restored through the pointer taken before execute, so the same role gets its flags back. Each
  // call object keeps its own saved pair, so nested calls unwind in order.
  role->bExecutesOnServer = savedExecutesOnServer;
  role->bExecutesOnClient = savedExecutesOnClient;
}

void RPC::call() {
  sendToPeers();
  executeLocally();
}
