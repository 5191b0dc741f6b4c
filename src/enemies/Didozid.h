#pragma once
// The standard enemy: a flapping, blinking didozid that drops eggs at random intervals, clucks
// when hit, bursts into smoke and a feather when killed and may drop loot. Its body has 25
// skins; each planet uses its own group, and one didozid in 200 gets the rare skin 24 that
// always drops three coins.
//
// Replicated form (netReplicate): Enemy's, then skin (varint) and bBanking (packed bool).
#include <cstdint>

#include "enemies/Enemy.h"
#include "engine/InterpolatedValue.h"
#include "graphics/Renderable.h"

class Texture;

class Didozid : public Enemy {
  QOV_DECLARE_CLASS(Didozid)
public:
  static constexpr int32_t SKIN_COUNT = 25;
  static constexpr int32_t RARE_SKIN = 24;
  static constexpr int PLANET_SKIN_ROWS = 14;
  static constexpr int32_t PLANET_SKINS[PLANET_SKIN_ROWS] = {0, 0, 3, 6, 9, 12, 12, 15, 18, 21, 0, 0, 24, 24};

  // Local draws for blinkDuration, flapPhase, then the 1-in-20 long blink.
  Didozid();
  ~Didozid() override;

  void tick(double time, double dt) override;
  void render() override;
  void netReplicate(Packet& packet) override;
  void netPostReplicate() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;
  // The egg drop, run on every peer.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated calls (flags 3).
  void construct();
  void setSkin(int32_t value);
  void setBanking(bool value);

  void local_construct();
  void local_setSkin(int32_t value);
  void updateSkinEnum();
  // The first skin of the current planet's group (an index outside the table is clamped).
  static int32_t skinForPlanet();
  static int32_t skinForPlanet(int planet);
  // The wing frame of a flap phase with n wing frames: up through the frames and back down.
  static int32_t wingFrame(float phase, int32_t frames);
  // Every peer: an egg falling from `drop` units below (x, y, z), and the drop sound there.
  static void layEgg(float x, float y, float z, float drop);
  // Display peers: the death's smoke burst of `smokeCount` particles, a feather and a cry.
  static void showDeath(const Vec3& at, int smokeCount);

  float size = 1.0f;
  float flapRate = 1.0f;
  float blinkDuration = 0.0f;
  int32_t skin = 0;
  bool bBanking = false;
  double lastPluckTime = 0.0;
  float flapPhase = 0.0f;
  Texture* wingFrames = nullptr;
  InterpolatedValue bounce{2, 4.0f, true};
  Renderable wings;
  Renderable eyelids;
  double blinkTimer = 0.0;

protected:
  // Body and wing placement from the controller's output and the flap phase.
  void animate(double dt);
  // The loot table and shot timing of a didozid.
  void setDidozidLoot();
};
