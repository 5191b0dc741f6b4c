#pragma once
// One career medal on the medals page: the medal's picture ("medals" frame medalIndex) stacked
// up to three times when won more than once, with the count under it from two wins on, a
// dimmed copy when never won, growing under the pointer and then showing name and hint.
#include <cstdint>
#include <string>

#include "graphics/Renderable.h"

class MedalsDisplay : public Renderable {
public:
  enum { MEDAL_COUNT = 13 };
  // A medal never won fades to this: dimmed and see-through, yet visible on the dark page.
  static constexpr uint32_t UNWON_COLOUR = 0xD0606060;

  MedalsDisplay(int32_t medalIndex, float x, float y, float z, int32_t count);
  ~MedalsDisplay() override;

  void tick(double time, double dt) override;
  void render() override;
  // The Renderable update, then the copies take the display's transform as their post-transform.
  void updateVisual() override;

  std::string name;
  std::string hint;
  std::string countText;  // "\x0C count", made once: the count is fixed for the display's life
  int32_t medalIndex;
  double highlight = 1.0;
  int32_t count;

private:
  void addCopies(Skin* frame);
};
