/*
 * Makes a collision circle and hands it to its owner, registering it before the attach and the two
 * net calls; without an active role the registration is skipped.
 */
#include "effects/PlayCircle.h"

#include "game/CollisionCircle.h"
#include "game/GameObject.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

void PlayCircle::attachTo(GameObject* owner, float x, float y, float z, float radius) {
  auto* circle = new CollisionCircle();
  if (NetRole* role = QovNetwork::getActiveRole()) role->registerObject(circle, 0);
  circle->attach(owner, x, y, z, radius);
  circle->rpc_netPostReplicate();
  circle->rpc_netPostSpawn();
  owner->circles.appendChild(circle);
}
