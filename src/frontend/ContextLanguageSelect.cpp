/*
 * Builds the language screen in its constructor: a centred column of flags, with the pointer moved
 * to their left.
 */
#include "frontend/ContextLanguageSelect.h"

#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "frontend/LanguageFlag.h"
#include "input/QovInput.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextLanguageSelect, ContextMenuScreen);

ContextLanguageSelect::ContextLanguageSelect() {
  bDeleteWhenDone = 1;
  bEscapeEnds = 0;
  clearColor = CLEAR_COLOUR;
  for (int i = 0; i < LANGUAGE_COUNT; ++i) {
    auto* flag = new LanguageFlag(i);
    // Rows are 75 apart around the centre: flag 0 stands at y 150, flag 2 at 0, flag 4 at -150.
    flag->position = Vec3(0.0f, float(i - 2) * -75.0f, 0.0f);
    flag->updateVisual();
    appendChild(flag);
  }
  if (qov->input && camera) {
    Vec3 screen;
    camera->worldToScreen(screen, float(-(gui::screenWidth() / 4)), 0.0f, 0.0f);
    qov->input->pointer = screen;
  }
}

ContextLanguageSelect::~ContextLanguageSelect() = default;
