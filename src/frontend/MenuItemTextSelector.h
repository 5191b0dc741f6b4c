#pragma once
// A spinner (step 1) whose value is shown as the text with id baseTextId + value.
#include <cstdint>
#include <string>

#include "frontend/MenuItemSpinner.h"

class MenuItemTextSelector : public MenuItemSpinner {
public:
  MenuItemTextSelector(float x, float y, float z, std::string caption, std::string hint, int32_t* value,
                       int32_t minimum, int32_t maximum, int32_t baseTextId);
  ~MenuItemTextSelector() override;

  int32_t baseTextId;

protected:
  std::string formatValue(int32_t shown) const override;
};
