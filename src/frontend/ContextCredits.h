#pragma once
// The credits: the scrolling credits with the version label in the corner; closes by itself
// after DURATION seconds, or early on a click, the confirm input or Escape.
#include "frontend/ContextMenuScreen.h"

class ContextScroller;

class ContextCredits : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextCredits)
public:
  static constexpr double DURATION = 124.0;

  ContextCredits();
  ~ContextCredits() override;

  ContextScroller* scroller = nullptr;
};
