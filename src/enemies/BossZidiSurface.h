#pragma once
// The first phase of the zidi boss: the underside of a giant egg that descends until its
// centre sits on the top edge, with four beam weapons hanging from it. Its shell breaks in five
// stages of 80,000 health; each crack releases a didozid group, gifts and power-ups, and the
// last one bursts the shell and lets the zidi boss fall out.
//
// Replicated form (netReplicate): Enemy's, then crackLevel (doInt).
#include <cstdint>

#include "enemies/PathEnemy.h"

class BossZidiSurface : public PathEnemy {
  QOV_DECLARE_CLASS(BossZidiSurface)
public:
  static constexpr int32_t LAST_LEVEL = 4;
  static constexpr int32_t STAGE_HEALTH = 80000;
  // The weapons' patrol bands, as fractions of the view width.
  static constexpr float BANDS[4][2] = {{-0.45f, -0.25f}, {-0.225f, -0.025f}, {0.025f, 0.225f}, {0.225f, 0.45f}};

  BossZidiSurface();
  ~BossZidiSurface() override;

  void netReplicate(Packet& packet) override;
  void local_onHit(float x, float y, float z, bool killed) override;
  // A crack (stages 0..3) or the burst (stage 4).
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3).
  void construct();
  void setCrackLevel(int32_t level);
  void local_construct();
  void local_setCrackLevel(int32_t level);

  int32_t crackLevel = 0;
  double lastCrackSoundTime = 0.0;

  // Hooks for what the cracks release (tests replace them): the didozid group of a crack,
  // added to the enemy layer.
  static void (*releaseGroup)(int32_t count, int32_t onScreen);
  static void releaseGroupDefault(int32_t count, int32_t onScreen);

private:
  // `count` gifts or power-ups dropped from above the top edge.
  void dropPickups(int count, bool bGifts);
  void burst();
};
