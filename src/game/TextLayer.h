#pragma once
// A holder of one line of text with its own font and anchor: setText replaces the line either
// by one fading text label, centred on the anchor, or (letter mode) by one popping TextLetter
// per symbol. With bAutoRelease the layer ends itself once its text has ended.
#include <string>

#include "engine/QovBase.h"
#include "engine/Vec3.h"

class FontQuad;

class TextLayer : public QovBase {
public:
  TextLayer(FontQuad* font, float x, float y, float z, bool bLetters);

  void tick(double time, double dt) override;
  // Shows `text` for about `seconds` in place of the previous text; an empty text clears.
  void setText(const std::string& text, double seconds);

  bool bAutoRelease = true;
  FontQuad* font;
  Vec3 position;
  bool bLetters;

private:
  void addLabel(const std::string& text, double seconds);
  void addLetters(const std::string& text, double seconds);
};
