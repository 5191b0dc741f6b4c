/*
 * Plays the intro as a timeline: each tick compares the context's clock with fixed event times and
 * appends labels, the logo or the story scroller when one is crossed. The children carry their own
 * durations and fades, so no later event has to remove them. The screen wipe belongs to the root
 * context and is only steered from here. Setting bDone ends the intro, and the root context
 * retires it on its next tick.
 */
#include "frontend/ContextIntro.h"

#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextScroller.h"
#include "frontend/GameApplication.h"
#include "frontend/GameLogo.h"
#include "frontend/ScreenWipe.h"
#include "graphics/QovGraphics.h"
#include "graphics/TextLabel.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {
const char* text(int id) { return qov->language->get(id); }

TextLabel* makeLabel(float y, int id, FontQuad* font, uint32_t color, int32_t alignment, double duration,
                     double fadeIn, double fadeOut) {
  auto* label = new TextLabel(0.0f, y, 0.0f, text(id), font, color);
  label->alignment = alignment;
  label->duration = duration;
  label->fadeIn = fadeIn;
  label->fadeOut = fadeOut;
  label->bShadow = false;
  return label;
}

// The story lines after the heading: 0 stands for an empty line.
const int kStoryLines[] = {
    0, TextId::INTRO21, TextId::INTRO22, TextId::INTRO23, TextId::INTRO24, TextId::INTRO25,
    0, TextId::INTRO31, TextId::INTRO32, TextId::INTRO33, TextId::INTRO34, TextId::INTRO35,
    0, TextId::INTRO41, TextId::INTRO42, TextId::INTRO43, TextId::INTRO44, TextId::INTRO45, TextId::INTRO46,
    0, TextId::INTRO51, TextId::INTRO52, TextId::INTRO53, TextId::INTRO54,
    0, TextId::INTRO61, TextId::INTRO62, TextId::INTRO63, TextId::INTRO64, TextId::INTRO65,
};

ScreenWipe* screenWipe() {
  ContextManager* root = application ? application->contextManager : nullptr;
  return root ? root->screenWipe : nullptr;
}
}  // namespace

ContextIntro::ContextIntro(Context* backdrop) {
  bDeleteWhenDone = 1;
  bSkipKeysEnd = 1;
  bPointerVisible = 0;
  background = backdrop;
  bDone = 0;
}

ContextIntro::~ContextIntro() = default;

// Value and target are both set, so the screen is covered at once. ContextManager::enterTopContext
// sets the target to 0 right after this call, which makes the wipe open from full cover.
void ContextIntro::onEnter(bool) {
  if (ScreenWipe* wipe = screenWipe()) wipe->value = wipe->target = 1.0f;
}

// The interval is open at its start, so consecutive ticks cannot both claim an event. With dt
// 0.02, the tick at 2.01 covers 1.99 to 2.01 and fires the event at 2; the next starts at 2.01 and
// does not.
bool ContextIntro::isDue(double eventTime) const { return time - dt < eventTime && eventTime <= time; }

void ContextIntro::tickContents(double, double) {
  if (isDue(TIME_PRESENTS)) showPresents();
  if (isDue(TIME_LOGO)) showLogo();
  if (isDue(TIME_SCROLLER)) showScroller();
  if (isDue(TIME_WIPE))
    if (ScreenWipe* wipe = screenWipe()) wipe->target = 1.0f;
  if (time > double(TIME_END)) bDone = 1;
  // The children tick after the events, so one added in this tick is ticked before it is first
  // drawn.
  QovBase::tick(time, dt);
}

void ContextIntro::showPresents() {
  appendChild(makeLabel(0.0f, TextId::VANTREELPRESENTS, application->fontMedium, 0xFFFFFFFF, 0x15, 3.0, 0.5, 0.5));
}

void ContextIntro::showLogo() {
  auto* logo = new GameLogo(true);
  logo->duration = 10.0;
  logo->fadeIn = 1.0;
  logo->fadeOut = 1.0;
  appendChild(logo);
  int halfH = qov->pQovGraphics->viewHeight / 2;
  appendChild(makeLabel(float(10 - halfH), TextId::COPYRIGHT, application->fontSmall, 0xC0FFFFFF, 0x24, 4.0, 1.0, 0.5));
}

void ContextIntro::showScroller() {
  auto* scroller = new ContextScroller;
  appendChild(scroller);
  scroller->addLine(text(TextId::INTRO11));
  for (int id : kStoryLines) scroller->addLinePair(id ? text(id) : "", "");
}
