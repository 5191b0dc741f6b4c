#pragma once
// Edits the caller's integer between minimum and maximum: a press near the left end steps it
// down, near the right end up (clamped, no wrap); every press over the item clicks it.
#include <cstdint>
#include <string>

#include "frontend/MenuItem.h"

class MenuItemSpinner : public MenuItem {
public:
  MenuItemSpinner(float x, float y, float z, std::string caption, std::string hint, int32_t* value, int32_t minimum,
                  int32_t maximum, int32_t step);
  ~MenuItemSpinner() override;

  void tick(double t, double dt) override;
  void render() override;
  void renderValue(Vec3 position) override;

  int32_t* value;
  int32_t minimum;
  int32_t maximum;
  int32_t step;

  // The value as shown: formatValue's text, remade only when the value or the language changed,
  // so drawing a frame formats nothing.
  const std::string& valueText();

protected:
  // The value's text in the middle of the item, shadowed.
  void renderValueText(const Vec3& at, const std::string& text);
  // The text of a value ("%d" here).
  virtual std::string formatValue(int32_t shown) const;

private:
  void stepByPointer();

  std::string shownText;
  int32_t shownValue = 0;
  int shownLanguage = INT32_MIN;  // none yet
};
