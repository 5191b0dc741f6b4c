#pragma once
// The spawn recipe of the wave builders: every object is allocated, registered with the active
// role under the next object UID, set up through its own construct call, post-replicated and
// post-spawned, in the same order on every peer, so every peer makes the same objects under the
// same UIDs. Movers get their first set-up call before the post-replicate/post-spawn pair, their
// path points after it, and are then handed to the enemy's MotionController.
//
// Enemy kinds of other folders are reached through one function per kind, each the kind's own
// construct call (a kind whose construct call does not take the builder's arguments does not
// build). A boss wave that names an unknown boss class is a fatal error in a debug build; a
// release build flies a plain didozid in its place and logs one WARNING line.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "engine/Vec3.h"

class Didozid;
class Enemy;
class EnemyGroupLeader;
class MoverLine;
class MoverPath;
class MoverSpin;
class NetRole;
class PathEnemy;
class QovBase;
class RoamingEnemy;
class TimedEmitter;

class EnemySpawner {
public:
  // One point of a path: position and tangent (control), z = 0.
  struct PathPoint {
    float x, y, cx, cy;
  };

  // Uses the active role; screen = the view size in pixels (for the stand-ins' courses).
  EnemySpawner(float screenWidth, float screenHeight);

  // Enemies of this folder's own classes.
  Didozid* didozid();
  PathEnemy* carrier();
  TimedEmitter* emitter(double firstDelay, double minInterval, double maxInterval);
  EnemyGroupLeader* leader(int32_t maxAttached);
  RoamingEnemy* roaming(float speed, bool bRate, float curveFactor, float xMin, float xMax, float yMin, float yMax);

  // Enemy kinds of other folders: each is its class's construct call.
  Enemy* asteroid(int32_t kind, const Vec3& at, float speed, float heading, int32_t sizeClass);
  Enemy* comet(const Vec3& at, float speed, float heading, float scale);
  Enemy* present(const Vec3& at, float speed, float heading, float scale);
  Enemy* strikeRocket(float speed);
  Enemy* didozidGroupMember();
  Enemy* balloon(int32_t stage);
  Enemy* saucer(int32_t kind);
  Enemy* eggShip();
  Enemy* bugle(float delay, float pause, int32_t side);
  Enemy* sphereShip();
  // Bosses by class name: "DidozidBoss1" .. "DidozidBoss3" take x, the others (and the
  // "SphereShip") no argument.
  Enemy* boss(const std::string& className, float x);

  // Motion steps, added to the enemy's controller in call order.
  MoverLine* line(Enemy* enemy, float speed, bool bRate, const Vec3& target);
  MoverPath* path(Enemy* enemy, float speed, bool bRate, std::initializer_list<PathPoint> points,
                  float endBlend = -1.0f);
  MoverSpin* spin(Enemy* enemy, float startAngle, float radiansPerSecond);
  static void place(Enemy* enemy, const Vec3& position, float rotation, float blend);
  static void dieWhenDone(Enemy* enemy);

  // Kinds replaced by stand-ins so far (class names).
  const std::set<std::string>& missingKinds() const { return missing; }

  // Registers and announces an object made by the caller (register, set-up, post calls).
  template <class T, class Setup>
  T* make(T* object, Setup setup) {
    registerObject(object);
    setup(object);
    announce(object);
    return object;
  }

  // The stand-in of a kind that is not known: a didozid at `at` that flies `speed` units
  // per second along `heading` until it is off screen (speed 0: stays where it is placed).
  Enemy* standIn(const char* className, const Vec3& at, float speed, float heading);

private:
  void registerObject(QovBase* object);
  static void announce(QovBase* object);
  void noteMissing(const char* className, const char* reason);

  NetRole* role;
  float width, height;
  std::set<std::string> missing;
};
