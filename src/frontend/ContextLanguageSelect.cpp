#include "frontend/ContextLanguageSelect.h"

#include "engine/Logger.h"
#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "graphics/Renderable.h"
#include "input/QovInput.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextLanguageSelect, ContextMenuScreen);

QovBase* (*ContextLanguageSelect::createLanguageFlag)(int) = nullptr;

ContextLanguageSelect::ContextLanguageSelect() {
  bDeleteWhenDone = 1;
  bEscapeEnds = 0;
  clearColor = CLEAR_COLOUR;
  if (!createLanguageFlag) qovLog("ContextLanguageSelect::ContextLanguageSelect", "WARNING: No language flags.");
  for (int i = 0; createLanguageFlag && i < LANGUAGE_COUNT; ++i) {
    QovBase* flag = createLanguageFlag(i);
    if (auto* renderable = dynamic_cast<Renderable*>(flag)) {
      renderable->position = Vec3(0.0f, float(i - 2) * -75.0f, 0.0f);
      renderable->updateVisual();
    }
    appendChild(flag);
  }
  if (qov->input && camera) {
    Vec3 screen;
    camera->worldToScreen(screen, float(-(gui::screenWidth() / 4)), 0.0f, 0.0f);
    qov->input->pointer = screen;
  }
}

ContextLanguageSelect::~ContextLanguageSelect() = default;

Context* ContextLanguageSelect::create() { return new ContextLanguageSelect; }
