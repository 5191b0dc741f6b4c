#pragma once
// The tinted "hud:4" banner of a bonus with a title and a detail text. It slides in from the
// screen edge in 0.5 s and rests at basePosition, which the HUD sets each tick; on the extra
// local client of a two-player game it is mirrored and slides in from the right.
#include <cstdint>
#include <string>

#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class BonusNotice : public Renderable {
public:
  static constexpr double SLIDE_TIME = 0.5;

  BonusNotice(const std::string& title, const std::string& detail, uint32_t color);
  ~BonusNotice() override;

  void tick(double time, double dt) override;
  void render() override;

  Vec3 basePosition;
  std::string title;
  std::string detail;

private:
  // +1 on an ordinary client, -1 on the extra local client.
  static float side();
  float skinWidth() const;
};
