#pragma once
// An emitter of the chained weapons (lightning, plasma), kept as the weapon's child at an
// offset in the ship's frame. While the trigger is held (bFiring) the clients draw an arc from
// it and loop a sound; at each weapon shot (serving side) it strikes the nearest enemy circle
// inside its search cone whose near edge lies below the top of the screen, and holds that
// circle as its target until a strike finds another or none.
#include <memory>

#include "effects/SoundLoop.h"
#include "engine/InterpolatedValue.h"
#include "engine/ObjectLink.h"
#include "weapons/BulletPersistent.h"

class ArcEffect;
class Renderable;
class Sound;
class VertexBuffer;

class BulletChained : public BulletPersistent {
  QOV_DECLARE_CLASS(BulletChained)
public:
  BulletChained();
  ~BulletChained() override;

  // Every peer ticks the wobble; clients lay out the arc, the flares and the sound.
  void tick(double time, double dt) override;
  // GameObject's render; with debug level bit 0x100 clients also draw the search cone: one
  // triangle from the world origin, 400 units long, opening searchAngle round aimAngle.
  void render() override;
  // GameObject's members, then aimAngle, searchAngle (doFloat), bFiring (doBool), damage
  // (doInt), strength (doFloat).
  void netReplicate(Packet& packet) override;
  // The base hit, then (clients, Detail >= 1) a burst of two glints at the point.
  void local_onHit(CollisionCircle* circle, float x, float y, float z) override;
  // Serving side: one shot of the emitter.
  virtual void strike();

  // Replicated (flags 3; wire: owner, doVector2 point, doFloat aimAngle, doFloat searchAngle,
  // doInt damage, doFloat strength).
  void construct(QovBase* owner, float x, float y, float z, float aimAngle, float searchAngle, int32_t damage,
                 float strength);
  void local_construct(QovBase* owner, float x, float y, float z, float aimAngle, float searchAngle,
                       int32_t damage, float strength);
  // Replicated (flags 3; wire: circle, may be null).
  void setTarget(CollisionCircle* circle);
  void local_setTarget(CollisionCircle* circle);
  // Replicated (flags 3; wire: doBool).
  void setFiring(bool b);
  void local_setFiring(bool b);

  ArcEffect* arcEffect = nullptr;
  Renderable* muzzleFlare = nullptr;
  Renderable* impactFlare = nullptr;
  Sound* missSound = nullptr;
  Sound* hitSound = nullptr;
  float strength = 0.0f;
  InterpolatedValue wobble{0, 20.0f, true};
  ObjectLink target{this};
  SoundLoop soundLoop;
  float aimAngle = 0.0f;
  float searchAngle = 0.0f;
  uint8_t bFiring = 0;

protected:
  // The arc and the two flares (made on clients only) (skin `flare`, tinted), appended as children.
  void makeVisuals(ArcEffect* arc, const char* flare, uint32_t colour);
  // The loop sounds (found by name, fatal when absent).
  void setSounds(const char* miss, const char* hit);

private:
  void layout();
  void drawSearchCone();
  // Clients: starts `sound` looping at the ship with the pitch offset of the strength.
  void playLoop(Sound* sound);
  Vec3 shipPosition();

  std::unique_ptr<VertexBuffer> searchCone;  // made at the first debug draw
};
