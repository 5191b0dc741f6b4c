#pragma once
// The intro: over the starfield backdrop, the maker's presentation text at 2 s, the logo and the
// copyright line at 6 s, the story scroller at 15 s, the wipe closing at 88 s and the end after
// 90 s. Skippable.
#include "engine/Context.h"

class ContextIntro : public Context {
public:
  // Delete-when-done, skippable, no pointer, the backdrop as background.
  explicit ContextIntro(Context* backdrop);
  ~ContextIntro() override;

  // Starts fully covered by the screen wipe.
  void onEnter(bool bFirstTime) override;
  void tickContents(double time, double dt) override;

  enum { TIME_PRESENTS = 2, TIME_LOGO = 6, TIME_SCROLLER = 15, TIME_WIPE = 88, TIME_END = 90 };

private:
  // An event at T fires in the tick with time - dt < T <= time.
  bool isDue(double eventTime) const;
  void showPresents();
  void showLogo();
  void showScroller();
};
