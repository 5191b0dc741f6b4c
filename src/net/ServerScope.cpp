/*
 * Saves the active role's bExecutesOnClient, clears it only on a server, and writes the saved
 * value back on destruction.
 */
#include "net/ServerScope.h"

#include "net/NetRole.h"
#include "net/QovNetwork.h"

ServerScope::ServerScope() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role) return;
  savedExecutesOnClient = role->bExecutesOnClient;
  if (!role->isServer) return;
  isClient = false;
  role->bExecutesOnClient = false;
}

ServerScope::~ServerScope() {
  if (NetRole* role = QovNetwork::getActiveRole()) role->bExecutesOnClient = savedExecutesOnClient;
}
