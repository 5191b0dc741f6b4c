#pragma once
// The didozid boss in a full outfit. Each time its health runs out it loses the next piece of
// clothing (which flies off) and starts again with more health; only the loss of health after
// the last piece its tuning allows kills it. It fires rings of ten eggs. The tuned classes only
// pick a row of the tuning table.
//
// Replicated form (netReplicate): DidozidBoss's, then clothesLevel (doInt).
#include <cstdint>

#include "enemies/DidozidBoss.h"

class BossClothes : public DidozidBoss {
  QOV_DECLARE_CLASS(BossClothes)
public:
  static constexpr int32_t MAX_LEVEL = 11;
  static constexpr int EGGS_PER_RING = 10;

  struct Tuning {
    int32_t points, clothesCount, healthPerLevel;
    double shotIntervalMin, shotIntervalMax;
    float pathSpeed, eggSpeedMin, eggSpeedMax;
  };
  static const Tuning TUNINGS[3];

  BossClothes();
  ~BossClothes() override;

  // DidozidBoss's render, then the clothes that are shown.
  void render() override;
  void netReplicate(Packet& packet) override;
  // Enemy's, then the outfit of the received level.
  void netPostReplicate() override;
  void updateVisual() override;
  // A layer lost, or (at the last level) the real death.
  void local_onDeath(QovBase* killer) override;
  // A ring of ten eggs in random directions.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3).
  void construct();
  void setClothesLevel(int32_t level);
  void local_construct();
  void local_setClothesLevel(int32_t level);
  // Skins and visibility of the parts from clothesLevel.
  void updateClothes();
  // The health of a level: healthPerLevel x level + 1000.
  int32_t healthForLevel(int32_t level) const { return healthPerLevel * level + 1000; }

  void tune(const Tuning& tuning);

  int32_t clothesCount = 0;
  int32_t healthPerLevel = 0;
  int32_t clothesLevel = 0;
  Renderable scarf;
  Renderable cap;
  Renderable pants;
  Renderable coat;
  Renderable shirt;
  Renderable underwear;
  Renderable undershirt;

private:
  // The piece lost at a level flies off the body (display peers).
  void throwPiece(int32_t level);
  // The clothes in drawing order.
  Renderable* const clothes[7] = {&undershirt, &underwear, &shirt, &pants, &coat, &cap, &scarf};
};
