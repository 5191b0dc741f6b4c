#pragma once
// The sound page's volume item: a spinner (step 1) that shows its value as a row of "|" glyphs
// and applies the settings on every click, so a change is heard at once.
#include <cstdint>
#include <string>

#include "frontend/MenuItemSpinner.h"

class MenuItemVolumeBar : public MenuItemSpinner {
public:
  static constexpr float BAR_START = -84.0f;
  static constexpr float BAR_STEP = 7.0f;

  MenuItemVolumeBar(float x, float y, float z, std::string caption, std::string hint, int32_t* target,
                    int32_t minimum, int32_t maximum);
  ~MenuItemVolumeBar() override;

  void renderValue(Vec3 position) override;
  void onClick() override;
};
