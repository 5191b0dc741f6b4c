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
#include "engine/Logger.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

// Kinds whose classes are built in other folders: each is used once its header is there.
#if __has_include("enemies/Asteroid.h")
#include "enemies/Asteroid.h"
#define QZ5_HAS_ASTEROID 1
#endif
#if __has_include("enemies/Comet.h")
#include "enemies/Comet.h"
#define QZ5_HAS_COMET 1
#endif
#if __has_include("enemies/DidozidGroupMember.h")
#include "enemies/DidozidGroupMember.h"
#define QZ5_HAS_DIDOZIDGROUPMEMBER 1
#endif
#if __has_include("enemies/DidozidBalloon.h")
#include "enemies/DidozidBalloon.h"
#define QZ5_HAS_DIDOZIDBALLOON 1
#endif
#if __has_include("enemies/FlyingSaucer.h")
#include "enemies/FlyingSaucer.h"
#define QZ5_HAS_FLYINGSAUCER 1
#endif
#if __has_include("enemies/EggShip.h")
#include "enemies/EggShip.h"
#define QZ5_HAS_EGGSHIP 1
#endif
#if __has_include("enemies/Bugle.h")
#include "enemies/Bugle.h"
#define QZ5_HAS_BUGLE 1
#endif
#if __has_include("enemies/SphereShip.h")
#include "enemies/SphereShip.h"
#define QZ5_HAS_SPHERESHIP 1
#endif
#if __has_include("enemies/DidozidBoss1.h")
#include "enemies/DidozidBoss1.h"
#define QZ5_HAS_DIDOZIDBOSS1 1
#endif
#if __has_include("enemies/DidozidBoss2.h")
#include "enemies/DidozidBoss2.h"
#define QZ5_HAS_DIDOZIDBOSS2 1
#endif
#if __has_include("enemies/DidozidBoss3.h")
#include "enemies/DidozidBoss3.h"
#define QZ5_HAS_DIDOZIDBOSS3 1
#endif
#if __has_include("enemies/BossUfoArmed1.h")
#include "enemies/BossUfoArmed1.h"
#define QZ5_HAS_BOSSUFOARMED1 1
#endif
#if __has_include("enemies/BossUfoArmed2.h")
#include "enemies/BossUfoArmed2.h"
#define QZ5_HAS_BOSSUFOARMED2 1
#endif
#if __has_include("enemies/BossUfoArmed3.h")
#include "enemies/BossUfoArmed3.h"
#define QZ5_HAS_BOSSUFOARMED3 1
#endif
#if __has_include("enemies/BossUfoArmed4.h")
#include "enemies/BossUfoArmed4.h"
#define QZ5_HAS_BOSSUFOARMED4 1
#endif
#if __has_include("enemies/BossMotherHen.h")
#include "enemies/BossMotherHen.h"
#define QZ5_HAS_BOSSMOTHERHEN 1
#endif
#if __has_include("enemies/BossClothes1.h")
#include "enemies/BossClothes1.h"
#define QZ5_HAS_BOSSCLOTHES1 1
#endif
#if __has_include("enemies/BossClothes2.h")
#include "enemies/BossClothes2.h"
#define QZ5_HAS_BOSSCLOTHES2 1
#endif
#if __has_include("enemies/BossClothes3.h")
#include "enemies/BossClothes3.h"
#define QZ5_HAS_BOSSCLOTHES3 1
#endif
#if __has_include("enemies/BossZidiSurface.h")
#include "enemies/BossZidiSurface.h"
#define QZ5_HAS_BOSSZIDISURFACE 1
#endif

namespace {

constexpr float STAND_IN_SPEED = 100.0f;

// The kind's construct call with the builder's arguments, or the stand-in when the class does
// not take them. `at`, `speed` and `heading` give the stand-in's course.
template <class T, class... A>
Enemy* constructed(EnemySpawner& s, const char* name, const Vec3& at, float speed, float heading, A... args) {
  if (EnemySpawner::makeKind) return EnemySpawner::makeKind(s, name, at, speed, heading);
  if constexpr (std::is_base_of_v<Enemy, T> && requires(T& t) { t.construct(std::declval<A>()...); }) {
    return s.make(new T(), [&](T* t) { t->construct(args...); });
  } else {
    return s.standIn(name, at, speed, heading);
  }
}

}  // namespace

Enemy* (*EnemySpawner::makeKind)(EnemySpawner&, const char*, const Vec3&, float, float) = nullptr;

EnemySpawner::EnemySpawner(float screenWidth, float screenHeight)
    : role(QovNetwork::getActiveRole()), width(screenWidth), height(screenHeight) {}

void EnemySpawner::registerObject(QovBase* object) { role->registerObject(object, 0); }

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
  return constructed<Present>(*this, "Present", at, speed, heading, at.x, at.y, at.z, speed, heading, scale);
}

Enemy* EnemySpawner::strikeRocket(float speed) {
  return constructed<StrikeRocket>(*this, "StrikeRocket", Vec3(), 0.0f, 0.0f, speed);
}

// ---- kinds built elsewhere

Enemy* EnemySpawner::asteroid(int32_t kind, const Vec3& at, float speed, float heading, int32_t sizeClass) {
#ifdef QZ5_HAS_ASTEROID
  return constructed<Asteroid>(*this, "Asteroid", at, speed, heading, kind, at.x, at.y, at.z, speed, heading,
                               sizeClass);
#else
  (void)kind, (void)sizeClass;
  return standIn("Asteroid", at, speed, heading);
#endif
}

Enemy* EnemySpawner::comet(const Vec3& at, float speed, float heading, float scale) {
#ifdef QZ5_HAS_COMET
  return constructed<Comet>(*this, "Comet", at, speed, heading, at.x, at.y, at.z, speed, heading, scale);
#else
  (void)scale;
  return standIn("Comet", at, speed, heading);
#endif
}

Enemy* EnemySpawner::didozidGroupMember() {
#ifdef QZ5_HAS_DIDOZIDGROUPMEMBER
  return constructed<DidozidGroupMember>(*this, "DidozidGroupMember", Vec3(), 0.0f, 0.0f);
#else
  return standIn("DidozidGroupMember", Vec3(), 0.0f, 0.0f);
#endif
}

Enemy* EnemySpawner::balloon(int32_t stage) {
#ifdef QZ5_HAS_DIDOZIDBALLOON
  return constructed<DidozidBalloon>(*this, "DidozidBalloon", Vec3(), 0.0f, 0.0f, stage);
#else
  (void)stage;
  return standIn("DidozidBalloon", Vec3(), 0.0f, 0.0f);
#endif
}

Enemy* EnemySpawner::saucer(int32_t kind) {
#ifdef QZ5_HAS_FLYINGSAUCER
  return constructed<FlyingSaucer>(*this, "FlyingSaucer", Vec3(), 0.0f, 0.0f, kind);
#else
  (void)kind;
  return standIn("FlyingSaucer", Vec3(), 0.0f, 0.0f);
#endif
}

Enemy* EnemySpawner::eggShip() {
#ifdef QZ5_HAS_EGGSHIP
  return constructed<EggShip>(*this, "EggShip", Vec3(), 0.0f, 0.0f);
#else
  return standIn("EggShip", Vec3(), 0.0f, 0.0f);
#endif
}

Enemy* EnemySpawner::bugle(float delay, float pause, int32_t side) {
#ifdef QZ5_HAS_BUGLE
  return constructed<Bugle>(*this, "Bugle", Vec3(), 0.0f, 0.0f, delay, pause, side);
#else
  (void)delay, (void)pause, (void)side;
  return standIn("Bugle", Vec3(), 0.0f, 0.0f);
#endif
}

Enemy* EnemySpawner::sphereShip() {
#ifdef QZ5_HAS_SPHERESHIP
  return constructed<SphereShip>(*this, "SphereShip", Vec3(), 0.0f, 0.0f);
#else
  return standIn("SphereShip", Vec3(0.0f, 0.55f * height, 0.0f), STAND_IN_SPEED, -1.5707964f);
#endif
}

Enemy* EnemySpawner::boss(const std::string& name, float x) {
  if (name == "SphereShip") return sphereShip();
  // A stand-in boss comes down from above the view to the upper third at x.
  const Vec3 top(x, 0.55f * height, 0.0f);
  const float down = -1.5707964f;
  (void)top, (void)down;
#define QZ5_BOSS_X(Class)                                                       \
  if (name == #Class) return constructed<Class>(*this, #Class, top, 0.0f, down, x);
#define QZ5_BOSS(Class)                                                         \
  if (name == #Class) return constructed<Class>(*this, #Class, top, 0.0f, down);
#ifdef QZ5_HAS_DIDOZIDBOSS1
  QZ5_BOSS_X(DidozidBoss1)
#endif
#ifdef QZ5_HAS_DIDOZIDBOSS2
  QZ5_BOSS_X(DidozidBoss2)
#endif
#ifdef QZ5_HAS_DIDOZIDBOSS3
  QZ5_BOSS_X(DidozidBoss3)
#endif
#ifdef QZ5_HAS_BOSSUFOARMED1
  QZ5_BOSS(BossUfoArmed1)
#endif
#ifdef QZ5_HAS_BOSSUFOARMED2
  QZ5_BOSS(BossUfoArmed2)
#endif
#ifdef QZ5_HAS_BOSSUFOARMED3
  QZ5_BOSS(BossUfoArmed3)
#endif
#ifdef QZ5_HAS_BOSSUFOARMED4
  QZ5_BOSS(BossUfoArmed4)
#endif
#ifdef QZ5_HAS_BOSSMOTHERHEN
  QZ5_BOSS(BossMotherHen)
#endif
#ifdef QZ5_HAS_BOSSCLOTHES1
  QZ5_BOSS(BossClothes1)
#endif
#ifdef QZ5_HAS_BOSSCLOTHES2
  QZ5_BOSS(BossClothes2)
#endif
#ifdef QZ5_HAS_BOSSCLOTHES3
  QZ5_BOSS(BossClothes3)
#endif
#ifdef QZ5_HAS_BOSSZIDISURFACE
  QZ5_BOSS(BossZidiSurface)
#endif
#undef QZ5_BOSS
#undef QZ5_BOSS_X
  // Not built in: a didozid that comes down to the upper third of the view and stays.
  Enemy* e = standIn(name.c_str(), Vec3(x, 1.1f * (height / 2.0f), 0.0f), 0.0f, 0.0f);
  line(e, STAND_IN_SPEED, false, Vec3(x, 0.4f * (height / 2.0f), 0.0f));
  return e;
}

// ---- stand-ins

void EnemySpawner::noteMissing(const char* className, const char* reason) {
  if (!missing.insert(className).second) return;
  qovLog("EnemySpawner::standIn", "WARNING: enemy class %s %s; the wave gets didozids instead.", className, reason);
}

Enemy* EnemySpawner::standIn(const char* className, const Vec3& at, float speed, float heading) {
  noteMissing(className, "is not built in or takes other set-up arguments");
  Didozid* d = didozid();
  place(d, at, 0.0f, 0.0f);
  if (speed > 0.0f) {
    // Far enough along the heading to leave the view from anywhere in it.
    const float reach = 2.0f * std::hypot(width, height);
    dieWhenDone(d);
    line(d, speed, false, Vec3(at.x + reach * std::cos(heading), at.y + reach * std::sin(heading), 0.0f));
  }
  return d;
}

// ---- motion

MoverLine* EnemySpawner::line(Enemy* enemy, float speed, bool bRate, const Vec3& target) {
  MoverLine* m = make(new MoverLine(), [&](MoverLine* l) { l->setTarget(speed, bRate, target); });
  enemy->motionController->rpc_addChild(m);
  return m;
}

MoverPath* EnemySpawner::path(Enemy* enemy, float speed, bool bRate, std::initializer_list<PathPoint> points,
                              float endBlend) {
  MoverPath* m = make(new MoverPath(), [&](MoverPath* p) { p->setSpeed(speed, bRate); });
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

void EnemySpawner::place(Enemy* enemy, const Vec3& position, float rotation, float blend) {
  enemy->motionController->setState(position, rotation, blend);
}

void EnemySpawner::dieWhenDone(Enemy* enemy) { enemy->motionController->setDieWhenDone(true); }
