/*
 * Drives an enemy from its motion controller and lets it lead other enemies held as its children.
 * Each tick runs the controller, copies its output into the transform and then, on the authority,
 * decides whether the leader is finished. Follower deaths reported in between update a kill count
 * and an order flag, which decide the bonus at the end.
 */
#include "enemies/PathEnemy.h"

#include "enemies/MotionController.h"
#include "engine/BasicLinkIterator.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(PathEnemy, Enemy);

namespace {

class CallPathEnemyConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallPathEnemyConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &PathEnemy::classRecord; }
  void execute() override { static_cast<PathEnemy*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallPathEnemyConstruct, WeaponsCall);

class CallPathEnemyAttachFollower : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallPathEnemyAttachFollower)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &PathEnemy::classRecord; }
  RuntimeClass* argClass() override { return &Enemy::classRecord; }
  void execute() override {
    if (object) static_cast<PathEnemy*>(target)->addFollower(static_cast<Enemy*>(object));
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallPathEnemyAttachFollower, ObjectArgCall);

// Skips children that are marked dead but not yet unlinked; null means no live child is left.
BasicLink* firstLiveChild(BasicLink* node) {
  for (BasicLink* child = node->firstChild; child; child = child->next)
    if (!child->bDead) return child;
  return nullptr;
}

}  // namespace

PathEnemy::PathEnemy() { bCountsAsSpawned = false; }

void PathEnemy::construct() { CallPathEnemyConstruct(this).call(); }
void PathEnemy::attachFollower(Enemy* follower) { CallPathEnemyAttachFollower(this, follower).call(); }

void PathEnemy::local_construct() {
  Enemy::local_construct();
  motionController->blend = 1.0f;
}

bool PathEnemy::isEmpty() { return firstChild == nullptr; }

// Must run before the follower itself is marked dead, or the search would skip it and report the
// order as broken. With children A, B, C, killing A and then B keeps the order even within one
// frame; killing C first clears the flag for good.
void PathEnemy::onFollowerKilled(Enemy* follower) {
  followersKilled++;
  // Followers killed earlier in the same frame are still children, marked dead.
  if (firstLiveChild(this) != follower) bKilledInOrder = false;
}

void PathEnemy::addFollower(Enemy* follower) {
  // Attaching the leader to itself would make the node its own child.
  if (follower == this) return;
  // A follower still listed elsewhere would corrupt both child lists.
  if (follower->parent) follower->parent->removeChild(follower);
  appendChild(follower);
  if (follower->motionController) follower->motionController->relativeTo.set(this);
}

void PathEnemy::local_setInactive(bool b) {
  GameObject::local_setInactive(b);
  for (BasicLinkIterator it(this); !it.bEnd; it.next()) {
    QovBase* child = QovBase::fromLink(it.current);
    // Children need not be game objects, so the class is tested before the cast. Hidden ones keep
    // their own state.
    if (!child || !child->getClass()->isDerivedFrom(&GameObject::classRecord)) continue;
    auto* follower = static_cast<GameObject*>(child);
    if (!follower->bHidden) follower->setInactive(b);
  }
}

void PathEnemy::tick(double time, double dt) {
  followController(time, dt);
  // Checked after the controller's tick, so the mover queue is seen as this frame left it.
  finishWhenDone();
  Enemy::tick(time, dt);
}

void PathEnemy::followController(double time, double dt) {
  if (!motionController) return;
  motionController->tick(time, dt);
  position = motionController->outputPosition;
  if (motionController->rotationMode != MotionController::ROTATE_OWNER)
    rotation.z = motionController->outputRotation;
  updateVisual();
}

void PathEnemy::finishWhenDone() {
  ServerScope scope;
  // The bDead test also keeps the bonus from being paid a second time.
  if (scope.isClient || bDead) return;
  bool bDone = motionController && motionController->bDieWhenDone && !motionController->hasMovers();
  // Either condition is enough: no children left while bRemoveWhenEmpty is set, or an empty mover
  // queue with bDieWhenDone. Dead followers still linked count as children here. A leader that
  // ticks on the authority before its first child is attached is finished at once unless
  // bRemoveWhenEmpty is cleared.
  if (!(bRemoveWhenEmpty && isEmpty()) && !bDone) return;
  // Four kills in order pay a bonus of count 4 to every listed player; three, or any kill out of
  // order, pay nothing, but the leader still ends.
  if (bGiveOrderBonus && bKilledInOrder && followersKilled >= ORDER_BONUS_MIN_KILLS) {
    MyRootObject* root = MyRootObject::get();
    QovBase* players = root ? root->playerInfoList : nullptr;
    if (players)
      for (BasicLinkIterator it(players); !it.bEnd; it.next()) {
        QovBase* player = QovBase::fromLink(it.current);
        if (player && player->getClass()->isDerivedFrom(&PlayerInfo::classRecord))
          static_cast<PlayerInfo*>(player)->giveBonus(BONUS_PECKING_ORDER, followersKilled);
      }
  }
  bDead = 1;
}
