#pragma once
// A screen of text lines that rise from the bottom of the screen to the top at 20 pixels per
// second, fading in over the bottom and out over the top, seen from a camera below the centre
// so that they lie on a tilted surface. Lines are removed once they have passed the top; the
// scroller never closes itself.
#include <string>

#include "engine/Context.h"
#include "engine/Vec3.h"

class ContextScroller : public Context {
public:
  ContextScroller();
  ~ContextScroller() override;

  // A large heading of three layered labels.
  void addLine(const std::string& text);
  // One line of two columns around the centre (a centred line when right is empty).
  void addLinePair(const std::string& left, const std::string& right);
  // The single label behind addLinePair.
  void addLabel(const std::string& left, const std::string& right, float z, uint32_t colour);
  // The game's credits.
  void addCredits();
  void tickContents(double time, double dt) override;

  QovBase* lines = nullptr;
  Vec3 velocity{0.0f, 20.0f, 0.0f};
  float nextLineY;
};
