#pragma once
// A flying-saucer boss: enters from above, flies random smooth curves to points of the upper
// half of the screen, stops and lets the gun turrets hanging from it aim and fire several
// volleys, then flies on. The plain class carries the body, the engine sound, the circles, the
// hit and death reactions, the flight and the attack cycle; the armed variants add their turret
// mounts, health, points and how each volley aims and fires.
//
// Armed replicated form (serializeArmed): Enemy's, the state, volleyCount (doInt), then every
// turret link in link order.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/SoundChannel.h"
#include "engine/ObjectLink.h"
#include "enemies/PathEnemy.h"
#include "graphics/Renderable.h"

class LaserGun;
class Texture;

class BossUfo : public PathEnemy {
  QOV_DECLARE_CLASS(BossUfo)
public:
  enum State { WAIT = 0, FLY = 1, AIM = 2, VOLLEY = 3, REAIM = 4 };

  // One turret of a variant: its kind (0, 1, 2 or 4), where it hangs, its base angle, its
  // tentacle flag and its link (1-based).
  struct Mount {
    int kind;
    Vec3 offset;
    float angle;
    bool bTentacle;
    int link;
  };
  // A variant's attack timing.
  struct Cycle {
    float flightRate;
    double volleyDelay;
    double reaimDelay;
    int32_t volleyLimit;
  };

  BossUfo();
  // Stops the engine sound.
  ~BossUfo() override;

  void tick(double time, double dt) override;
  // Enemy's render, then the body.
  void render() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3): the class's set-up on every peer.
  void construct();
  virtual void local_construct();
  // Every peer: a synchronised random curve to a point of the upper half, and every turret's
  // aim swept to the bottom edge on its own side.
  void flyToRandomPoint(float rate);

  // The turret at a link (1-based), null when gone.
  LaserGun* turret(int link) const;
  // Authority: what a variant aims and fires at the current volleyCount.
  virtual void aimTurrets(float rate);
  virtual void fireTurrets();

  SoundChannel* engineSound() const { return engine.get(); }

  Texture* bodyFrames = nullptr;
  float animPhase = 0.0f;
  double lastRicochetTime = 0.0;
  Renderable body;
  int32_t volleyCount = 0;
  std::vector<std::unique_ptr<ObjectLink>> links;

protected:
  // Variant set-up: health, then the turrets, then the cycle starts after 1 s.
  void constructArmed(int32_t health, const Mount* mounts, int count);
  // The attack cycle step of the current state.
  void runCycle(const Cycle& cycle);
  void serializeArmed(Packet& packet);
  // The random player's ship position; false when there is none.
  static bool findShip(Vec3& out);
  // Authority calls on a link: aim at a point, fire along the turret's head.
  void aimLink(int link, const Vec3& at, float rate);
  void fireLink(int link);
  // A bottom-edge point at a fraction of the half width.
  static Vec3 bottomEdge(float fraction);

private:
  std::unique_ptr<SoundChannel> engine;
};
