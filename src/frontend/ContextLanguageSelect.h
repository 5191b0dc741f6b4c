#pragma once
// The language screen of the first start: one flag per offered language (0 to 4), a click on a
// flag chooses it. Escape does not close it.
#include "frontend/ContextMenuScreen.h"

class ContextLanguageSelect : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextLanguageSelect)
public:
  enum { LANGUAGE_COUNT = 5 };
  static constexpr uint32_t CLEAR_COLOUR = 0xFF001030;

  ContextLanguageSelect();
  ~ContextLanguageSelect() override;
};
