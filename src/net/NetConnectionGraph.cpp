// NetConnection::renderGraph: the history of one statistics counter as a line strip, oldest
// window at the left edge, the current one at the right, 0 on the bottom edge and 1.25 times
// the largest value on the top edge.
#include <algorithm>

#include "engine/BasicLinkIterator.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "engine/StringHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/VertexBuffer.h"
#include "net/NetConnection.h"

namespace {

constexpr uint32_t GRAPH_COLOR = 0xFFFFFF00;
constexpr uint32_t TEXT_COLOR = 0xFFFFFFFF;
constexpr int ALIGN_LAST_VALUE = 40;
constexpr int ALIGN_MAXIMUM = 3;
constexpr int ALIGN_LABEL = 34;

// The counter read as a signed integer, as the graph plots it.
int32_t valueOf(BasicLink* window, uint32_t NetStatistics::*counter) {
  return int32_t(static_cast<NetStatistics*>(QovBase::fromLink(window))->*counter);
}

}  // namespace

void NetConnection::renderGraph(FontQuad* font, const std::string& label, uint32_t NetStatistics::*counter,
                                const Rect& rect) {
  int n = 0;
  float maximum = 0.001f;
  for (BasicLinkIterator it(&history); !it.bEnd; it.next(), n++)
    maximum = std::max(maximum, float(valueOf(it.current, counter)));
  if (n < 2) return;
  float scale = maximum * 1.25f;
  VertexBuffer strip(n);
  int i = 0;
  int32_t lastCompleted = 0;
  for (BasicLinkIterator it(&history); !it.bEnd && i < n; it.next(), i++) {
    int32_t value = valueOf(it.current, counter);
    if (i == n - 2) lastCompleted = value;
    float x = rect.left + (rect.right - rect.left) * float(i) / float(n - 1);
    float y = rect.bottom + (rect.top - rect.bottom) * float(value) / scale;
    strip.pVertexArray[i] = Vertex{x, y, 0.0f, GRAPH_COLOR, 0.0f, 0.0f};
  }
  qov->pQovGraphics->resetWorldTransform();
  rect.drawOutline(GRAPH_COLOR);
  strip.update();
  strip.draw(nullptr, VertexBuffer::LINESTRIP, 0, n);
  const Vertex& last = strip.pVertexArray[n - 2];
  font->print(last.x, last.y, 0.0f, TEXT_COLOR, ALIGN_LAST_VALUE, stringFormat("%d", lastCompleted));
  font->print(rect.left, rect.top, 0.0f, TEXT_COLOR, ALIGN_MAXIMUM, stringFormat("%d", int(maximum)));
  font->print(rect.left, rect.bottom, 0.0f, TEXT_COLOR, ALIGN_LABEL, label);
}
