#include "net/NetRole.h"

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"

NetRole::NetRole() : nextObjectUID(2 + crtRand() % 256) {
  if (qov && qov->network) THEROLE = this;
}

NetRole::~NetRole() {
  if (qov && qov->network && THEROLE == this) THEROLE = nullptr;
}

void NetRole::registerObject(QovBase* o, int uid) {
  QOV_ASSERT(!o->isValidUID());
  o->objectUID = uid > 0 ? uid : nextObjectUID++;
  objectMap[o->objectUID] = o;
  if (uid == 1) {
    QOV_ASSERT_MSG(root==NULL, "Assertion failed.");
    root = o;
    appendChild(o);
  }
}

void NetRole::unregisterObject(QovBase* o) {
  if (!o) return;
  QOV_ASSERT(o->isValidUID());
  auto found = objectMap.find(o->objectUID);
  if (found != objectMap.end() && found->second == o) objectMap.erase(found);
  o->objectUID = -1;
}

QovBase* NetRole::findObject(int uid) {
  auto found = objectMap.find(uid);
  return found == objectMap.end() ? nullptr : found->second;
}
