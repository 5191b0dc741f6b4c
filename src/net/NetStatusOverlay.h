#pragma once
// The network status overlay of a role: a column of text lines (host UID, traffic totals, the
// object map, the commands of the current statistics window, each peer with its queues, the
// calls sent in the last network step) and three traffic graphs. A debugging aid: it draws
// only while the engine's debug level has DEBUG_BIT set, and changes nothing of the role.
#include <string>
#include <vector>

#include "engine/Vec3.h"

class FontQuad;
class NetRole;

class NetStatusOverlay {
public:
  static constexpr int DEBUG_BIT = 0x200;
  static constexpr float GRAPH_TOP = -250.0f;
  static constexpr float GRAPH_BOTTOM = -298.0f;
  static constexpr float GRAPH_WIDTH = 98.0f;
  static constexpr float GRAPH_SPACING = 100.0f;

  struct Line {
    float step;  // how far the text cursor moves down before the line
    std::string text;
  };

  explicit NetStatusOverlay(NetRole* role);

  // The lines and the graphs at `origin` (y up) with `font`; nothing unless DEBUG_BIT is set.
  void render(Vec3 origin, FontQuad* font);
  // The text lines in order.
  std::vector<Line> lines() const;

private:
  void addTraffic(std::vector<Line>& out) const;
  void addCommands(std::vector<Line>& out) const;
  void addPeers(std::vector<Line>& out) const;
  void addCalls(std::vector<Line>& out) const;
  void drawText(Vec3 origin, FontQuad* font) const;
  void drawGraphs(float x, FontQuad* font) const;

  NetRole* role;
};
