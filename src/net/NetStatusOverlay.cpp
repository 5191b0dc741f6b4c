/*
 * Builds a text snapshot of a role's network state and draws it beside three traffic graphs. Past
 * the debug bit test, drawText asks lines for the whole column, which the add helpers fill in
 * display order, and drawGraphs hands counter pointers to the connection. Each line carries its
 * own downward step, so the list holds the layout as well and can be had without drawing. The role
 * is not owned and must outlive the overlay; its connection may be null.
 */
#include "net/NetStatusOverlay.h"

#include "engine/BasicLinkIterator.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/Renderable.h"
#include "net/NetConnection.h"
#include "net/NetRole.h"
#include "net/NetStatistics.h"
#include "net/Node.h"

namespace {

constexpr float LARGE = 20.0f;
constexpr float SMALL = 10.0f;

// The connection's newest window, without rolling the history (the overlay changes nothing).
const NetStatistics* newestWindow(const NetConnection* connection) {
  // A role without a connection and a connection with an empty history both give null, so the
  // caller has to test the result.
  if (!connection || !connection->history.lastChild) return nullptr;
  return static_cast<const NetStatistics*>(QovBase::fromLink(connection->history.lastChild));
}

}  // namespace

NetStatusOverlay::NetStatusOverlay(NetRole* role) : role(role) {}

void NetStatusOverlay::render(Vec3 origin, FontQuad* font) {
  if (!(qov->debugLevel & DEBUG_BIT)) return;
  drawText(origin, font);
  drawGraphs(origin.x, font);
}

std::vector<NetStatusOverlay::Line> NetStatusOverlay::lines() const {
  std::vector<Line> out;
  out.push_back({LARGE, stringFormat("hostUID: %08x", role->hostUID)});
  addTraffic(out);
  out.push_back({LARGE, stringFormat("STATE: %d", role->state)});
  const char* map = role->isServer ? "--- SERVER objectMap (%d) ---" : "--- CLIENT objectMap (%d) ---";
  out.push_back({LARGE, stringFormat(map, int(role->objectMap.size()))});
  addCommands(out);
  addPeers(out);
  addCalls(out);
  return out;
}

void NetStatusOverlay::addTraffic(std::vector<Line>& out) const {
  // An all-zero window stands in for the totals when there is no connection, so the same lines
  // appear with zeros.
  static const NetStatistics none(0.0);
  const NetStatistics& t = role->connection ? role->connection->totals : none;
  out.push_back({LARGE, "STATS (in/out)"});
  out.push_back({SMALL, stringFormat("packets: %8d %8d", int(t.packetsIn), int(t.packetsOut))});
  out.push_back({SMALL, stringFormat("bytes:   %8d %8d", int(t.bytesIn), int(t.bytesOut))});
  out.push_back({SMALL, stringFormat("packetsLost: %d", int(t.packetsLost))});
  out.push_back({SMALL, stringFormat("resendRequests: %d", int(t.resendRequests))});
  out.push_back({SMALL, stringFormat("resends: %d", int(t.resends))});
  out.push_back({SMALL, stringFormat("outOfOrder: %d", int(t.outOfOrder))});
}

void NetStatusOverlay::addCommands(std::vector<Line>& out) const {
  // Indexed by command code, so the order must follow NetRole::Command: code 2 prints as COPYOBJ.
  static const char* const names[] = {"SPAWNOBJ: %d ", "SPAWNNAMED: %d ", "COPYOBJ: %d ", "RPC: %d "};
  const NetStatistics* window = newestWindow(role->connection);
  out.emplace_back(LARGE, "--- PACKET CONTENTS ---");
  for (int code = 0; code < 4; code++)
    out.push_back({SMALL, stringFormat(names[code], window ? int(window->commandCounts[code]) : 0)});
  int simulated = role->connection ? int(role->connection->inQsimulated.size()) : 0;
  out.push_back({SMALL, stringFormat("  -- inQsimulated %d", simulated)});
}

void NetStatusOverlay::addPeers(std::vector<Line>& out) const {
  out.push_back({LARGE, stringFormat("--- %d NODES ---", role->getConnectionCount())});
  for (BasicLinkIterator it(&role->connections); !it.bEnd; it.next()) {
    const Node* node = static_cast<const Node*>(QovBase::fromLink(it.current));
    // The temporary string from toString lives until the whole statement ends, so its c_str
    // pointer stays valid while the line is formatted.
    out.push_back({SMALL, stringFormat("nodeUID: %08x (%s) ping: %.3lf", node->nodeUID,
                                       node->address.toString().c_str(), node->ping)});
    out.push_back({SMALL, stringFormat("  -- sequenceIn %d", node->sequenceIn)});
    out.push_back({SMALL, stringFormat("  -- outQunacked %d", int(node->outQunacked.size()))});
    out.push_back({SMALL, stringFormat("  -- inQarrived %d", int(node->inQarrived.size()))});
    out.push_back({SMALL, stringFormat("  -- inQcontiguous %d", int(node->inQcontiguous.size()))});
  }
  // This queue belongs to the role and is shared by its peers, so it is printed once after the
  // loop.
  out.push_back({SMALL, stringFormat("  -- inQready %d", int(role->inQready.size()))});
}

void NetStatusOverlay::addCalls(std::vector<Line>& out) const {
  const std::vector<RuntimeClass*>& classes = RuntimeClassManager::getInstance()->classArray;
  out.push_back({LARGE, "OUTGOING RPCs"});
  for (int id = 0; id < NetRole::RPCCOUNT; id++) {
    if (role->rpcCountLast[id] <= 0) continue;
    // The counter table has RPCCOUNT slots whatever the number of classes, so an id past the class
    // array must not index it and prints as "?".
    const char* name = id < int(classes.size()) ? classes[id]->name.c_str() : "?";
    out.push_back({SMALL, stringFormat("%d x %s", role->rpcCountLast[id], name)});
  }
}

void NetStatusOverlay::drawText(Vec3 origin, FontQuad* font) const {
  Renderable cursor;
  cursor.setPosition(origin.x, origin.y, origin.z);
  for (const Line& line : lines()) {
    // y points up, so moving down subtracts, and the step comes before the drawing. From origin.y
    // 0 the host UID lands at -20, the STATS heading at -40 and the packets line at -50.
    cursor.position.y -= line.step;
    cursor.updateVisual();
    font->drawText(&cursor, 0, line.text);
  }
}

void NetStatusOverlay::drawGraphs(float x, FontQuad* font) const {
  NetConnection* connection = role->connection;
  if (!connection) return;
  struct Graph {
    const char* label;
    uint32_t NetStatistics::*counter;
  };
  static const Graph graphs[] = {{"bytes in", &NetStatistics::bytesIn},
                                 {"bytes out", &NetStatistics::bytesOut},
                                 {"resends", &NetStatistics::resends}};
  for (int i = 0; i < 3; i++) {
    // Only x follows the origin; top and bottom are fixed. With x 0 the graphs span 0 to 98, 100
    // to 198 and 200 to 298, leaving a gap of 2.
    float left = x + GRAPH_SPACING * float(i);
    connection->renderGraph(font, graphs[i].label, graphs[i].counter,
                            Rect{left, GRAPH_TOP, left + GRAPH_WIDTH, GRAPH_BOTTOM});
  }
}
