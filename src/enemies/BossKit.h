#pragma once
// The steps the bosses, turrets and boss weapons share: path movers and collision circles made
// inside a replicated handler (every peer makes the same objects under the same UIDs), the
// game's layers, the display-side throttled hit sounds, local effects and the screen shake.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "engine/Vec3.h"

class CollisionCircle;
class Enemy;
class GameController;
class MoverPath;
class QovBase;

class BossKit {
public:
  static constexpr float PI = 3.14159265f;
  static constexpr float TWO_PI = 6.2831855f;

  // A MoverPath with setSpeed, post-replicate/post-spawn, the points (position, tangent) in
  // order, added to the enemy's MotionController.
  static MoverPath* addPath(Enemy* enemy, float speed, bool bRate,
                            std::initializer_list<std::pair<Vec3, Vec3>> points);
  // A circle attached to the owner at the offset, announced and added to its circle group.
  static CollisionCircle* addCircle(Enemy* owner, const Vec3& offset, float radius);
  // Places the enemy (and a companion part, when given) at its controller's output position;
  // returns that position.
  static Vec3 follow(Enemy* enemy, class Renderable* companion = nullptr);
  // Registers the object under the next UID, announces it and adds it to the parent.
  static void place(QovBase* object, QovBase* parent);

  // The running game's layers (null without a game).
  static GameController* game();
  static QovBase* shotLayer();
  static QovBase* enemyLayer();
  static QovBase* pickupLayer();
  // The effect layer on a display peer; null on the serving side.
  static QovBase* displayEffects();
  static bool isDisplayPeer();

  // The engine time in seconds (0 without a time keeper).
  static double engineTime();
  // Display peers: unless `killed`, when more than `gap` seconds of engine time passed since
  // `last`, plays "<prefix><1..count>" (the C library generator picks it) at the point with the
  // frequency range and stamps `last`. Returns whether the stamp moved.
  static bool hitSound(double& last, bool killed, const char* prefix, int count, float x, float y, float z,
                       float lo, float hi, double gap = 0.5);
  // Display peers (not the extra local client): the sound once, without position.
  static void playSound(const char* name);
  // Display peers: a screen shake of the running game, run locally.
  static void shake(float strength, float duration);
  // Display peers: the boss explosion (Smoke, SparkFlash, Explosion) at p, scaled by s.
  static void blast(const Vec3& p, float s, uint32_t smokeColour, uint32_t sparkColour);

  // The view's size and its integer halves (800 x 600 without a device).
  static float viewWidth();
  static float viewHeight();
  static float halfHeight();

  // Unit vector of an angle, and from a to b (zero when a == b).
  static Vec3 direction(float angle);
  static Vec3 towards(const Vec3& a, const Vec3& b);
};
