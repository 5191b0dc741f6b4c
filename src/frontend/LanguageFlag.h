#pragma once
// A language's flag ("languageFlags" frame of the language) on the language screen. Under the
// pointer it shows the language's own name beside it; a press of any mouse button makes the
// language the engine's default and closes the top screen.
#include <cstdint>

#include "graphics/Renderable.h"

class LanguageFlag : public Renderable {
public:
  static constexpr float NAME_OFFSET = 65.0f;

  explicit LanguageFlag(int32_t language);
  ~LanguageFlag() override;

  void tick(double time, double dt) override;
  void render() override;

  int32_t language;
  uint8_t bHovered = 0;
};
