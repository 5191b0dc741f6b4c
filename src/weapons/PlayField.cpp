/*
 * Lets weapons and pick-ups reach the running game; the counter, effect and profile helpers cope
 * with a missing controller or profile themselves. New objects follow a fixed order: registerNew,
 * then the object's own construct or spawn call, then announce.
 */
#include "weapons/PlayField.h"

#include "frontend/CareerStats.h"
#include "frontend/ProfileData.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "game/GameController.h"
#include "graphics/QovGraphics.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

PlayField::Hooks PlayField::hooks;

GameController* PlayField::controller() { return GameController::current(); }

void PlayField::count(int32_t CareerStats::* counter, int32_t n) {
  if (GameController* gc = controller()) gc->countStat(counter, n);
}

void PlayField::addEffect(QovBase* effect) {
  GameController* gc = controller();
  if (gc && gc->layerEffects) return gc->layerEffects->appendChild(effect);
  // The effect is taken over either way, so callers should pass a new object and not rely on the
  // pointer afterwards.
  delete effect;
}

bool PlayField::isUnlockableActive(int index) {
  NetRole* role = QovNetwork::getActiveRole();
  if (!role || role->gameType != NetRole::GAME_LOCAL || !hooks.currentProfile) return false;
  ProfileData* profile = hooks.currentProfile();
  return profile && profile->isUnlockableActive(index);
}

void PlayField::recordFirepower(int32_t level) {
  if (!hooks.currentProfile) return;
  // Overwrites the stored level even with a lower one.
  if (ProfileData* profile = hooks.currentProfile()) profile->savedFirepower = level;
}

void PlayField::registerNew(QovBase* object) {
  NetRole* role = QovNetwork::getActiveRole();
  QOV_ASSERT(role != nullptr);
  role->registerObject(object, 0);
}

void PlayField::announce(QovBase* object, QovBase* parent) {
  QOV_ASSERT(parent != nullptr);
  // Settles derived members before the object joins its parent. A CollectibleGift picks its
  // colours here, so its type must already be set.
  object->rpc_netPostReplicate();
  object->rpc_netPostSpawn();
  parent->rpc_addChild(object);
}

// Without graphics the width counts as 800, giving 400.
int PlayField::halfViewWidth() { return (qov && qov->pQovGraphics ? qov->pQovGraphics->viewWidth : 800) / 2; }

int PlayField::viewHeight() { return qov && qov->pQovGraphics ? qov->pQovGraphics->viewHeight : 600; }

int PlayField::halfViewHeight() { return viewHeight() / 2; }
