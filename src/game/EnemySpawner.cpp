/*
 * Makes the enemies and movers that wave builders ask for, and replaces an unknown boss with a
 * didozid. Creation runs through make, which registers the object with the role, runs its set-up
 * and then announces it. The motion functions add a finished mover to the enemy's
 * motionController, so the enemy must exist first, and the order of calls is the order of its
 * steps. Movers are registered objects as well: one extra or missing line, path or spin on a
 * single peer shifts the UIDs of everything made after it.
 */
#include "game/EnemySpawner.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "enemies/Didozid.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/MotionController.h"
#include "enemies/MoverLine.h"
#include "enemies/MoverPath.h"
#include "enemies/MoverSpin.h"
#include "enemies/PathEnemy.h"
#include "enemies/RoamingEnemy.h"
#include "enemies/TimedEmitter.h"
#include "effects/Present.h"
#include "effects/StrikeRocket.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/StringHelpers.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

#include "enemies/Asteroid.h"
#include "enemies/Comet.h"
#include "enemies/DidozidGroupMember.h"
#include "enemies/DidozidBalloon.h"
#include "enemies/FlyingSaucer.h"
#include "enemies/EggShip.h"
#include "enemies/Bugle.h"
#include "enemies/SphereShip.h"
#include "enemies/DidozidBoss1.h"
#include "enemies/DidozidBoss2.h"
#include "enemies/DidozidBoss3.h"
#include "enemies/BossUfoArmed1.h"
#include "enemies/BossUfoArmed2.h"
#include "enemies/BossUfoArmed3.h"
#include "enemies/BossUfoArmed4.h"
#include "enemies/BossMotherHen.h"
#include "enemies/BossClothes1.h"
#include "enemies/BossClothes2.h"
#include "enemies/BossClothes3.h"
#include "enemies/BossZidiSurface.h"

namespace {

// Descent speed of the didozid that replaces an unknown boss.
constexpr float STAND_IN_SPEED = 100.0f;

// The kind's construct call with the builder's arguments; a kind whose construct call does not
// take them does not build.
template <class T, class... A>
Enemy* constructed(EnemySpawner& s, A... args) {
  // Both checks run at compile time, so a changed construct signature stops the build here with a
  // readable message instead of deep inside the lambda.
  static_assert(std::is_base_of_v<Enemy, T>, "a wave's enemy is an Enemy");
  static_assert(requires(T& t) { t.construct(args...); }, "the builder's arguments fit the kind's construct call");
  // The lambda holds args by reference, which works because make runs the set-up before it
  // returns; a set-up stored for later would read dead arguments.
  return s.make(new T(), [&](T* t) { t->construct(args...); });
}

}  // namespace

// The active role is read once, here. A spawner made before the role becomes active, or kept after
// it changes, goes on using the old pointer, and registerObject uses it without a null check. The
// width and height are full extents, not the half extents of the wave builders.
EnemySpawner::EnemySpawner(float screenWidth, float screenHeight)
    : role(QovNetwork::getActiveRole()), width(screenWidth), height(screenHeight) {}

void EnemySpawner::registerObject(QovBase* object) { role->registerObject(object, 0); }

// Last step of make: the set-up has run by now, so both calls see a filled-in object. Whatever a
// caller changes on the object later comes after them.
void EnemySpawner::announce(QovBase* object) {
  object->rpc_netPostReplicate();
  object->rpc_netPostSpawn();
}

// ---- own classes

Didozid* EnemySpawner::didozid() {
  return make(new Didozid(), [](Didozid* d) { d->construct(); });
}

PathEnemy* EnemySpawner::carrier() {
  return make(new PathEnemy(), [](PathEnemy* e) { e->construct(); });
}

TimedEmitter* EnemySpawner::emitter(double firstDelay, double minInterval, double maxInterval) {
  return make(new TimedEmitter(), [&](TimedEmitter* e) { e->construct(firstDelay, minInterval, maxInterval); });
}

EnemyGroupLeader* EnemySpawner::leader(int32_t maxAttached) {
  return make(new EnemyGroupLeader(), [&](EnemyGroupLeader* e) { e->construct(maxAttached); });
}

RoamingEnemy* EnemySpawner::roaming(float speed, bool bRate, float curveFactor, float xMin, float xMax, float yMin,
                                    float yMax) {
  return make(new RoamingEnemy(),
              [&](RoamingEnemy* e) { e->construct(speed, bRate, curveFactor, xMin, xMax, yMin, yMax); });
}

Enemy* EnemySpawner::present(const Vec3& at, float speed, float heading, float scale) {
  // The position is passed as three floats because the construct call is matched argument by
  // argument.
  return constructed<Present>(*this, at.x, at.y, at.z, speed, heading, scale);
}

Enemy* EnemySpawner::strikeRocket(float speed) {
  return constructed<StrikeRocket>(*this, speed);
}

// ---- kinds of other folders

Enemy* EnemySpawner::asteroid(int32_t kind, const Vec3& at, float speed, float heading, int32_t sizeClass) {
  return constructed<Asteroid>(*this, kind, at.x, at.y, at.z, speed, heading, sizeClass);
}

Enemy* EnemySpawner::comet(const Vec3& at, float speed, float heading, float scale) {
  return constructed<Comet>(*this, at.x, at.y, at.z, speed, heading, scale);
}

Enemy* EnemySpawner::didozidGroupMember() {
  return constructed<DidozidGroupMember>(*this);
}

Enemy* EnemySpawner::balloon(int32_t stage) {
  return constructed<DidozidBalloon>(*this, stage);
}

Enemy* EnemySpawner::saucer(int32_t kind) {
  return constructed<FlyingSaucer>(*this, kind);
}

Enemy* EnemySpawner::eggShip() {
  return constructed<EggShip>(*this);
}

Enemy* EnemySpawner::bugle(float delay, float pause, int32_t side) {
  return constructed<Bugle>(*this, delay, pause, side);
}

Enemy* EnemySpawner::sphereShip() {
  return constructed<SphereShip>(*this);
}

Enemy* EnemySpawner::boss(const std::string& name, float x) {
  using Make = Enemy* (*)(EnemySpawner&, float);
  // Built on the first call and shared by all spawners. The lambdas capture nothing, so they
  // convert to plain function pointers, and the spawner has to come in as an argument. A new boss
  // needs a row here and its include above.
  static const std::pair<const char*, Make> BOSSES[] = {
      {"DidozidBoss1", [](EnemySpawner& s, float at) { return constructed<DidozidBoss1>(s, at); }},
      {"DidozidBoss2", [](EnemySpawner& s, float at) { return constructed<DidozidBoss2>(s, at); }},
      {"DidozidBoss3", [](EnemySpawner& s, float at) { return constructed<DidozidBoss3>(s, at); }},
      {"BossUfoArmed1", [](EnemySpawner& s, float) { return constructed<BossUfoArmed1>(s); }},
      {"BossUfoArmed2", [](EnemySpawner& s, float) { return constructed<BossUfoArmed2>(s); }},
      {"BossUfoArmed3", [](EnemySpawner& s, float) { return constructed<BossUfoArmed3>(s); }},
      {"BossUfoArmed4", [](EnemySpawner& s, float) { return constructed<BossUfoArmed4>(s); }},
      {"BossMotherHen", [](EnemySpawner& s, float) { return constructed<BossMotherHen>(s); }},
      {"BossClothes1", [](EnemySpawner& s, float) { return constructed<BossClothes1>(s); }},
      {"BossClothes2", [](EnemySpawner& s, float) { return constructed<BossClothes2>(s); }},
      {"BossClothes3", [](EnemySpawner& s, float) { return constructed<BossClothes3>(s); }},
      {"BossZidiSurface", [](EnemySpawner& s, float) { return constructed<BossZidiSurface>(s); }},
      {"SphereShip", [](EnemySpawner& s, float) { return s.sphereShip(); }},
  };
  for (const auto& [bossName, make] : BOSSES)
    if (name == bossName) return make(*this, x);
#ifndef NDEBUG
  QOV_ERROR(stringFormat("The boss wave names an unknown class %s.", name.c_str()).c_str());
#endif
  // A released game goes on: a didozid that comes down to the upper third of the view and stays.
  Enemy* e = standIn(name.c_str(), Vec3(x, 1.1f * (height / 2.0f), 0.0f), 0.0f, 0.0f);
  // standIn got speed 0, so it added no course and no dieWhenDone, and this line is the only
  // motion: the didozid stops at its end and stays. With a height of 600 it goes from y 330, just
  // above the top edge at 300, down to 120, which takes 2.1 seconds at 100 units per second.
  line(e, STAND_IN_SPEED, false, Vec3(x, 0.4f * (height / 2.0f), 0.0f));
  return e;
}

// ---- stand-ins

void EnemySpawner::noteMissing(const char* className, const char* reason) {
  // insert reports false for a name already in the set, so each class is logged once per spawner
  // however often a wave asks for it.
  if (!missing.insert(className).second) return;
  qovLog("EnemySpawner::standIn", "WARNING: enemy class %s %s; the wave gets didozids instead.", className, reason);
}

// The heading only steers the course; the didozid itself is placed with rotation 0. Without a
// positive speed it gets neither a course nor dieWhenDone and remains until something else removes
// it.
Enemy* EnemySpawner::standIn(const char* className, const Vec3& at, float speed, float heading) {
  noteMissing(className, "is not known");
  Didozid* d = didozid();
  place(d, at, 0.0f, 0.0f);
  if (speed > 0.0f) {
    // Far enough along the heading to leave the view from anywhere in it.
    const float reach = 2.0f * std::hypot(width, height);
    dieWhenDone(d);
    // Heading 0 points along +x and pi/2 along +y. In a view of 800 by 600 the diagonal is 1000,
    // so the target lies 2000 units away, beyond the farthest corner from any start inside the
    // view.
    line(d, speed, false, Vec3(at.x + reach * std::cos(heading), at.y + reach * std::sin(heading), 0.0f));
  }
  return d;
}

// ---- motion

MoverLine* EnemySpawner::line(Enemy* enemy, float speed, bool bRate, const Vec3& target) {
  // The target goes in during the set-up, so it is already there when the mover is announced.
  MoverLine* m = make(new MoverLine(), [&](MoverLine* l) { l->setTarget(speed, bRate, target); });
  enemy->motionController->rpc_addChild(m);
  return m;
}

MoverPath* EnemySpawner::path(Enemy* enemy, float speed, bool bRate, std::initializer_list<PathPoint> points,
                              float endBlend) {
  MoverPath* m = make(new MoverPath(), [&](MoverPath* p) { p->setSpeed(speed, bRate); });
  // Points are added in list order, and the enemy flies them in that order. The mover joins the
  // controller only after the last point and the end blend are set, so the controller is never
  // handed a half-built path.
  for (const PathPoint& p : points) m->addPoint(Vec3(p.x, p.y, 0.0f), Vec3(p.cx, p.cy, 0.0f));
  m->blendEnd = endBlend;
  enemy->motionController->rpc_addChild(m);
  return m;
}

MoverSpin* EnemySpawner::spin(Enemy* enemy, float startAngle, float radiansPerSecond) {
  MoverSpin* m = make(new MoverSpin(), [&](MoverSpin* s) { s->setSpin(startAngle, radiansPerSecond); });
  enemy->motionController->rpc_addChild(m);
  return m;
}

// Writes the controller's state directly and makes no mover, so unlike line, path and spin it uses
// up no UID.
void EnemySpawner::place(Enemy* enemy, const Vec3& position, float rotation, float blend) {
  enemy->motionController->setState(position, rotation, blend);
}

// A flag on the controller as a whole, not on one mover, so one call covers all the steps of the
// enemy, and builders may set it before adding them.
void EnemySpawner::dieWhenDone(Enemy* enemy) { enemy->motionController->setDieWhenDone(true); }
