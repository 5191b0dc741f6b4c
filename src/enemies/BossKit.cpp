/*
 * Gathers the steps enemies share: creating networked paths, circles and shots, finding the game's
 * layers, and playing effects. New objects follow one order: register with the active role, set
 * up, announce with the two post calls, then attach to a parent. Effects and sounds do nothing on
 * a peer that does not display, so callers need not test for that themselves.
 */
#include "enemies/BossKit.h"

#include <cmath>

#include "audio/Sound.h"
#include "effects/Explosion.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "enemies/Enemy.h"
#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"

MoverPath* BossKit::addPath(Enemy* enemy, float speed, bool bRate,
                            std::initializer_list<std::pair<Vec3, Vec3>> points) {
  auto* path = new MoverPath();
  // Needs an active role, and comes before the rpc calls made on the path.
  QovNetwork::getActiveRole()->registerObject(path, 0);
  path->setSpeed(speed, bRate);
  path->rpc_netPostReplicate();
  path->rpc_netPostSpawn();
  for (const auto& [point, tangent] : points) path->addPoint(point, tangent);
  // The controller gets the path only after all its points are in, in the order of the list.
  enemy->motionController->rpc_addChild(path);
  return path;
}

CollisionCircle* BossKit::addCircle(Enemy* owner, const Vec3& offset, float radius) {
  auto* circle = new CollisionCircle();
  QovNetwork::getActiveRole()->registerObject(circle, 0);
  // Owner, offset and radius are set before the post calls announce the circle.
  circle->attach(owner, offset.x, offset.y, offset.z, radius);
  circle->rpc_netPostReplicate();
  circle->rpc_netPostSpawn();
  owner->circles.rpc_addChild(circle);
  return circle;
}

Vec3 BossKit::follow(Enemy* enemy, Renderable* companion) {
  // Copies the controller's output to the enemy and the optional companion, so both sit on the
  // same point in the same tick.
  Vec3 at = enemy->motionController->outputPosition;
  enemy->setPosition(at.x, at.y, at.z);
  enemy->updateVisual();
  if (companion) {
    companion->setPosition(at.x, at.y, at.z);
    companion->updateVisual();
  }
  return at;
}

// The object must already be registered. With a null parent it is announced but attached nowhere,
// which happens when a layer lookup finds no game.
void BossKit::place(QovBase* object, QovBase* parent) {
  object->rpc_netPostReplicate();
  object->rpc_netPostSpawn();
  if (parent) parent->rpc_addChild(object);
}

GameController* BossKit::game() { return GameController::current(); }

QovBase* BossKit::shotLayer() {
  GameController* gc = game();
  return gc ? gc->layerEnemyShots : nullptr;
}

QovBase* BossKit::enemyLayer() {
  GameController* gc = game();
  return gc ? gc->layerEnemies : nullptr;
}

QovBase* BossKit::pickupLayer() {
  GameController* gc = game();
  return gc ? gc->layerCollectibles : nullptr;
}

QovBase* BossKit::displayEffects() { return Enemy::clientLayer(&GameController::layerEffects); }

bool BossKit::isDisplayPeer() {
  NetRole* role = QovNetwork::getActiveRole();
  // Without a role the answer is false, so effects stay off outside a session.
  return role && !role->isServer;
}

double BossKit::engineTime() { return qov && qov->timeKeeper ? qov->timeKeeper->getTime() : 0.0; }

bool BossKit::hitSound(double& last, bool killed, const char* prefix, int count, float x, float y, float z,
                       float lo, float hi, double gap) {
  if (killed || !isDisplayPeer()) return false;
  double now = engineTime();
  // last belongs to the caller and changes only when a sound plays, so refused hits do not
  // lengthen the wait. With last 10 and gap 0.2, a hit at 10.1 is silent and one at 10.3 plays.
  if (now <= last + gap) return false;
  // Picks a number from 1 to count, so count must be at least 1.
  Enemy::playSoundNamedAt(stringFormat("%s%d", prefix, 1 + crtRand() % count).c_str(), x, y, z, lo, hi);
  last = now;
  return true;
}

void BossKit::playSound(const char* name) {
  NetRole* role = QovNetwork::getActiveRole();
  // Stricter than isDisplayPeer: an extra local client stays silent as well.
  if (!role || role->isServer || role->bExtraLocalClient) return;
  GameObject::playSound(static_cast<Sound*>(qov->resourceManager->find(name)));
}

void BossKit::shake(float strength, float duration) {
  GameController* gc = game();
  if (gc && isDisplayPeer()) gc->local_shakeScreen(strength, duration);
}

// The scale s stretches all three effects together but leaves their particle counts and times
// alone. At s = 2 the smoke's 50 and 500 become 100 and 1000.
void BossKit::blast(const Vec3& p, float s, uint32_t smokeColour, uint32_t sparkColour) {
  QovBase* layer = displayEffects();
  if (!layer) return;
  layer->appendChild(
      new Smoke(20, p.x, p.y, p.z, 50.0f * s, 500.0f * s, 0.0f, TWO_PI, 0.25, 0.5, 5.0f * s, 10.0f * s, smokeColour));
  layer->appendChild(new SparkFlash(20, p.x, p.y, p.z, 300.0f * s, 500.0f * s, 0.0f, TWO_PI, sparkColour, 0.4, 5.0f * s));
  layer->appendChild(new Explosion(10, p.x, p.y, p.z, 50.0f * s, 200.0f * s, 0.0f, TWO_PI, 0.3, 0.6, 3.0f * s,
                                   6.0f * s, 0xFFFF8080));
}

float BossKit::viewWidth() { return 2.0f * static_cast<float>(PlayField::halfViewWidth()); }
float BossKit::viewHeight() { return static_cast<float>(PlayField::viewHeight()); }
float BossKit::halfHeight() { return static_cast<float>(PlayField::halfViewHeight()); }

// Angle in radians: 0 points along +x and a quarter turn along +y.
Vec3 BossKit::direction(float angle) { return Vec3(std::cos(angle), std::sin(angle), 0.0f); }

// The order matters: from (0,0) to (0,5) gives (0,1), and swapping the two reverses it.
Vec3 BossKit::towards(const Vec3& a, const Vec3& b) { return (b - a).normalized(); }
