/*
 * Each tick compares the current profile's name and the language with those the greeting was last
 * built for, rebuilds the text on a change and then ticks the base class. After that it tests the
 * pointer against both labels, colours the greeting and opens the players screen on a click. Last
 * comes the check for an empty name.
 */
#include "frontend/CurrentPlayerWidget.h"

#include <cstring>

#include "engine/Context.h"
#include "engine/Qov.h"
#include "frontend/ContextProfileName.h"
#include "frontend/ContextProfileSelect.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "graphics/TextLabel.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {
constexpr int32_t kGreetingAlignment = screens::ALIGN_LABEL | 0x100;
}

CurrentPlayerWidget::CurrentPlayerWidget() {
  const float halfH = float(gui::screenHeight() / 2);
  greeting = new TextLabel(0.0f, halfH - 250.0f, 0.0f, "", gui::font("fontMedium"), COLOUR_NORMAL);
  greeting->bShadow = false;
  greeting->alignment = kGreetingAlignment;
  appendChild(greeting);
  hint = new TextLabel(0.0f, halfH - 280.0f, 0.0f, screens::text(TextId::CLICKTOCHANGEPLAYERS),
                             gui::font("fontSmall"), screens::HINT_COLOUR);
  hint->bShadow = false;
  appendChild(hint);
}

CurrentPlayerWidget::~CurrentPlayerWidget() = default;

bool CurrentPlayerWidget::isHovered(float x, float y) const {
  const float top = greeting->position.y;
  // With a screen height of 600 the greeting stands at y = 50 and is hovered for 14 < y <= 50.
  if (x >= -HOVER_HALF_WIDTH && x < HOVER_HALF_WIDTH && y > top - HOVER_HEIGHT && y <= top) return true;
  const Rect line = hint->area();
  return x >= line.left && x < line.right && y > line.bottom && y <= line.top;
}

void CurrentPlayerWidget::tick(double time, double dt) {
  const ProfileData& profile = application->profileManager->current();
  // Without a language object this is -1, which still differs from the initial -2, so the first
  // comparison fails even for an empty name.
  const int language = qov->language ? qov->language->currentLanguage : -1;
  // strnlen bounds the read at NAME_SIZE, so a name that fills its array needs no terminator.
  if (language != greetedLanguage || greetedName.compare(0, std::string::npos, profile.name,
                                                          strnlen(profile.name, ProfileData::NAME_SIZE)) != 0) {
    greetedName = profile.getName();
    greetedLanguage = language;
    greeting->text = screens::textWith(TextId::HELLO, greetedName);
  }
  QovBase::tick(time, dt);
  const Context* context = qov->currentContext;
  const bool bHovered = context && isHovered(context->pointer.x, context->pointer.y);
  greeting->color = bHovered ? COLOUR_HOVER : COLOUR_NORMAL;
  if (bHovered && qov->input && qov->input->isMouseButtonHit()) screens::open(this, new ContextProfileSelect);
  const bool bNameless = profile.name[0] == 0;
  // Written on every tick, so the flag falls back to 0 once the profile has a name.
  application->hstRecord->bNameEntryAtStart = bNameless ? 1 : 0;
  if (bNameless) screens::open(this, new ContextProfileName(false));
}
