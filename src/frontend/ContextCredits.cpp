/*
 * Sets up a screen that needs no tick of its own: the constructor adds the version label and the
 * scroller with its credits, and sets the base-class fields that govern the running time, the
 * early end and the deletion.
 */
#include "frontend/ContextCredits.h"

#include "frontend/ContextScroller.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "graphics/TextLabel.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextCredits, ContextMenuScreen);

namespace {
constexpr int32_t kRightBottom = 0x28;
}

ContextCredits::ContextCredits() {
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  bSkipKeysEnd = 1;
  duration = DURATION;
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  auto* version = new TextLabel(float(halfW - 4), float(2 - halfH), 0.0f, "QZ5 v3.72", gui::font("fontTiny"), 0xFF0080FF);
  version->alignment = kRightBottom;
  version->bShadow = false;
  appendChild(version);
  scroller = new ContextScroller;
  scroller->addCredits();
  appendChild(scroller);
}

ContextCredits::~ContextCredits() = default;
