#pragma once
// The replication end of a network host: the table of replicated objects by object UID and the
// shared random generator. While a role runs code on behalf of the network it is THEROLE.
// (The command stream, the network clock and the host part come with the roles' transport.)
#include <cstdint>
#include <unordered_map>

#include "engine/QovBase.h"
#include "net/NetRandom.h"

class NetRole : public QovBase {
public:
  // Makes itself THEROLE.
  NetRole();
  // Leaves THEROLE when it is this role.
  ~NetRole() override;

  // Gives o the UID uid (the next free UID when uid < 1) and enters it in objectMap; UID 1
  // makes o the root and the role's last child.
  void registerObject(QovBase* o, int uid);
  // Removes o from objectMap; its UID becomes -1. Nothing for null.
  void unregisterObject(QovBase* o);
  // The registered object, or null when received data names a UID that no object has.
  QovBase* findObject(int uid);

  bool bExecutesOnServer = false;
  bool bExecutesOnClient = false;
  QovBase* root = nullptr;
  NetRandom netRandom;
  int nextObjectUID;
  bool bExtraLocalClient = false;
  int quitReason = 0;
  std::unordered_map<int, QovBase*> objectMap;
};
