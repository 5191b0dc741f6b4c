/*
 * Shows a spinner's value as a translated text, so the texts from minimum to maximum need
 * consecutive ids: a base of 500 and a value of 2 give text 502.
 */
#include "frontend/MenuItemTextSelector.h"

#include "engine/Qov.h"
#include "language/Language.h"

MenuItemTextSelector::MenuItemTextSelector(float x, float y, float z, std::string caption, std::string hint,
                                           int32_t* value, int32_t minimum, int32_t maximum, int32_t baseTextId)
    : MenuItemSpinner(x, y, z, std::move(caption), std::move(hint), value, minimum, maximum, 1),
      baseTextId(baseTextId) {}

MenuItemTextSelector::~MenuItemTextSelector() = default;

std::string MenuItemTextSelector::formatValue(int32_t shown) const {
  return qov->language->getChecked(baseTextId + shown);
}
