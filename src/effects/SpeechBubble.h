#pragma once
// A framed speech balloon: lays its text out into lines at most a third of the screen wide (or
// exactly at the "|" marks), sizes a nine-patch frame round them with its bottom-left corner at
// the bubble's position, shows for a given or text-length time and then removes itself.
#include <string>
#include <vector>

#include "graphics/Renderable.h"

class FontQuad;
class FrameSkin;

class SpeechBubble : public Renderable {
public:
  static constexpr uint32_t TEXT_COLOR = 0xFF80C0FF;
  static constexpr uint32_t SHADOW_COLOR = 0x40000000;

  // Style 0: frame 0 of "gui-game-speechBubble"; any other style frame 1.
  explicit SpeechBubble(int style);

  void tick(double time, double dt) override;
  void render() override;

  // An empty text hides the bubble; a duration <= 0 means max(2.5, 0.1 s per byte).
  void setText(const std::string& text, double duration);

  // Greedy word wrap of text (which ends in a space) at maxWidth; a word wider than that stays
  // whole on its own line. Breaking spaces are dropped.
  static std::vector<std::string> wrapText(const std::string& text, FontQuad* font, int maxWidth);
  // The pieces between "|" marks of text + "|".
  static std::vector<std::string> splitAtBars(const std::string& text);

  bool bAutoRemove = true;
  int style;
  std::vector<std::string> lines;
  FontQuad* pFont = nullptr;
  double timeLeft = 0.0;
  FrameSkin* frame = nullptr;
};
