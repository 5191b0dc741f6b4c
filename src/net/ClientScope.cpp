/*
 * Saves the active role's flag on entry and puts it back on exit; with no active role, both ends
 * do nothing.
 */
#include "net/ClientScope.h"

#include "net/NetRole.h"
#include "net/QovNetwork.h"

ClientScope::ClientScope() {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role) return;
  savedExecutesOnServer = role->bExecutesOnServer;
  if (role->isServer) return;
  isServer = false;
  role->bExecutesOnServer = false;
}

ClientScope::~ClientScope() {
  if (NetRole* role = QovNetwork::getActiveRole()) role->bExecutesOnServer = savedExecutesOnServer;
}
