#pragma once
// A small console of status lines: messages are logged, split at '|' and wrapped at wrapWidth,
// the last maxLines lines are kept and drawn, optionally fading out fadeTime seconds after the
// last message. A line with colour markup becomes one line per coloured piece, each drawn in
// its colour. Its owner sets the public fields after construction.
#include <cstdint>
#include <deque>
#include <string>

#include "engine/QovBase.h"
#include "engine/Vec3.h"

class FontQuad;

class MessageViewer : public QovBase {
public:
  MessageViewer();
  ~MessageViewer() override;

  // Computes the opacity; the children are not ticked.
  void tick(double t, double dt) override;
  void render() override;

  void setFont(FontQuad* font);
  void addMessage(std::string text);

  int32_t wrapWidth;
  uint32_t maxLines = 10;
  Vec3 position;
  float lineStep = -10.0f;
  uint32_t colour = 0xFFFFFFFF;
  int32_t alignment = 4;
  double fadeTime = 0.0;
  uint8_t bAnchorBottom = 0;
  uint8_t bDimOlder = 0;
  FontQuad* font = nullptr;
  std::deque<std::string> lines;
  // Per line: the colour of its markup piece, or TextLine::DEFAULT_COLOR for `colour`.
  std::deque<uint32_t> lineColours;
  double lastMessageTime = 0.0;
  float opacity = 1.0f;
};
