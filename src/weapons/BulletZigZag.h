#pragma once
// The flying saucer's shot: flies straight at the speed its shooter gives and hits the first
// active player circle whose swept path meets it; it goes on that hit or once off screen. No
// owner, no shot counted. The purple bolt shares its flight, test and set-up.
//
// Replicated form (netReplicate): GameObject's, then `speed` (16-bit float).
#include "weapons/Bullet.h"
#include "weapons/WeaponsCall.h"

class BulletZigZag : public Bullet {
  QOV_DECLARE_CLASS(BulletZigZag)
public:
  // Radius added to a ship circle in the swept hit test.
  static constexpr float HIT_RADIUS = 10.0f;

  BulletZigZag();
  ~BulletZigZag() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;

  // Replicated (flags 3; wire: doVector2 point, doFloat angle, doFloat speed).
  void construct(float x, float y, float z, float angle, float newSpeed);
  void local_construct(float x, float y, float z, float angle, float newSpeed);

  // The shared parts of both enemy bolts: set-up, flight and serving-side test, serialiser.
  static void launch(Bullet* bolt, float& speedField, float x, float y, float z, float angle, float newSpeed);
  static void fly(Bullet* bolt, float speed, double dt);
  static void serialize(Bullet* bolt, Packet& packet, float& speedField);

  float speed = 0.0f;
};

// The construct call of the enemy bolts: point, angle, speed. Each bolt class registers its
// own subclass naming its target class.
class BulletZigZagConstructCall : public PointArgCall {
  QOV_DECLARE_CLASS(BulletZigZagConstructCall)
public:
  explicit BulletZigZagConstructCall(QovBase* object = nullptr, Vec3 at = {}, float a = 0.0f, float s = 0.0f);
  RuntimeClass* targetClass() override;
  void serializeArgs(Packet& p) override;
  void addPropertiesTo(PropertyContainer* container) override;
  void execute() override;

  float angle;
  float speed;
};
