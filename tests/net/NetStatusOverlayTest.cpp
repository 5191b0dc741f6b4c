// The network status overlay: its lines (text, order and cursor steps) follow the role's
// state; it draws only with debug bit 0x200; the traffic graphs stand at their fixed rectangles
// with 1.25 times the largest value on the top edge.
#include "net/NetStatusOverlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeClassManager.h"
#include "engine/TimeKeeper.h"
#include "graphics/FontQuad.h"
#include "net/Client.h"
#include "net/NetConnection.h"
#include "net/NetStatistics.h"
#include "net/Node.h"
#include "net/QovNetwork.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"
#include "support/NetPeers.h"

namespace {

using Lines = std::vector<NetStatusOverlay::Line>;

std::vector<std::string> textsOf(const Lines& lines) {
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(l.text);
  return texts;
}

class NetStatusOverlayTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The class manager outlives each test, so IDs are assigned only by the first test that finds
    // the table empty.
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    qov->network->bEmulateLocalhost = true;
    qov->timeKeeper = new TimeKeeper(clock);
  }
  void TearDown() override {
    // Roles go first, while the network and time keeper they were created under still exist.
    for (NetRole* r : roles) delete r;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
  }
  // Takes ownership until TearDown. A new role makes itself active, so THEROLE is cleared again;
  // code that needs an active role has to name it through withRole.
  template <class R>
  R* keep(R* role) {
    roles.push_back(role);
    THEROLE = nullptr;
    return role;
  }
  NetConnection* connect(NetRole* role) {
    role->connection = new NetConnection(NetAddress(NetConnection::LOOPBACK_IP, 0));
    // Hands the connection to the role, since TearDown deletes only roles.
    role->bOwnsConnection = true;
    return role->connection;
  }

  GraphicsTestEngine g;
  StepClock clock;
  std::vector<NetRole*> roles;
};

// Nearly every counter and queue gets a value of its own, so a line that shows the wrong field or
// stands in the wrong place changes the expected text.
TEST_F(NetStatusOverlayTest, LinesShowTheRoleInOrderWithTheirSteps) {
  TestServer* server = keep(new TestServer());
  NetConnection* c = connect(server);
  server->hostUID = 0x00ABCDEF;
  server->state = 3;
  c->totals.packetsIn = 12;
  c->totals.packetsOut = 34;
  c->totals.bytesIn = 5600;
  c->totals.bytesOut = 78000;
  c->totals.packetsLost = 1;
  c->totals.resendRequests = 2;
  c->totals.resends = 3;
  c->totals.outOfOrder = 4;
  QovBase object;
  withRole(server, [&] { server->registerObject(&object, 0); });  // counts one SPAWNOBJ
  NetStatistics* window = c->getCurrentStatistics();
  EXPECT_EQ(window->commandCounts[NetRole::SPAWNOBJ], 1u);
  // Replaces the counts, including the one spawn just checked, with 5, 6, 7 and 8 for codes 0 to
  // 3.
  for (int code = 0; code < 4; code++) window->commandCounts[code] = uint32_t(5 + code);
  c->inQsimulated.push_back(std::make_unique<Packet>());
  Node* peer = new Node(server);
  peer->nodeUID = 0x01020304;
  // The top byte of the number is printed first: 0x0A becomes the leading 10.
  peer->address = NetAddress(0x0A000001, 23006);
  peer->ping = 0.1234;
  peer->sequenceIn = 17;
  peer->outQunacked.push_back(std::make_unique<Packet>());
  peer->outQunacked.push_back(std::make_unique<Packet>());
  peer->inQarrived.push_back(std::make_unique<Packet>());
  server->connections.appendChild(peer);
  // This queue belongs to the role, not to the peer, though its line follows the peer's queues in
  // the list.
  server->inQready.push_back(std::make_unique<Packet>());
  // Two classes' calls, listed by ascending class id whatever order they were counted in.
  const int low = std::min(Gadget::classRecord.classID, FlagCall::classRecord.classID);
  const int high = std::max(Gadget::classRecord.classID, FlagCall::classRecord.classID);
  server->rpcCountLast[high] = 2;
  server->rpcCountLast[low] = 7;
  const std::string lowName = RuntimeClassManager::getInstance()->classArray[low]->name;
  const std::string highName = RuntimeClassManager::getInstance()->classArray[high]->name;

  // Taken while the object is still registered, so that the map counts 1. The object is a local
  // and has to leave the registry before TearDown deletes the server.
  Lines lines = NetStatusOverlay(server).lines();
  withRole(server, [&] { server->unregisterObject(&object); });

  // Section headings, the host UID and the state step 20 down, entries step 10. In the packet and
  // byte lines the padding lets both numbers end in the same columns, 17 and 26, despite the
  // labels' different lengths.
  const Lines expected = {
      {20, "hostUID: 00abcdef"},
      {20, "STATS (in/out)"},
      {10, "packets:       12       34"},
      {10, "bytes:       5600    78000"},
      {10, "packetsLost: 1"},
      {10, "resendRequests: 2"},
      {10, "resends: 3"},
      {10, "outOfOrder: 4"},
      {20, "STATE: 3"},
      {20, "--- SERVER objectMap (1) ---"},
      {20, "--- PACKET CONTENTS ---"},
      {10, "SPAWNOBJ: 5 "},
      {10, "SPAWNNAMED: 6 "},
      {10, "COPYOBJ: 7 "},
      {10, "RPC: 8 "},
      {10, "  -- inQsimulated 1"},
      {20, "--- 1 NODES ---"},
      {10, "nodeUID: 01020304 (10.0.0.1:23006) ping: 0.123"},
      {10, "  -- sequenceIn 17"},
      {10, "  -- outQunacked 2"},
      {10, "  -- inQarrived 1"},
      {10, "  -- inQcontiguous 0"},
      {10, "  -- inQready 1"},
      {20, "OUTGOING RPCs"},
      {10, "7 x " + lowName},
      {10, "2 x " + highName},
  };
  // Stops on any difference in text or count, so the loop below can index both lists safely.
  ASSERT_EQ(textsOf(lines), textsOf(expected));
  for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].step, expected[i].step) << lines[i].text;
}

TEST_F(NetStatusOverlayTest, QuietRolesListNoPeersAndNoCalls) {
  struct Case {
    const char* what;
    NetRole* role;
    std::vector<std::string> tail;  // the lines from the object map on
  };
  TestServer* server = keep(new TestServer());
  connect(server);
  Client* client = keep(new Client("QZ5", 3.72, "c", 0, 0.05));
  Client* viewer = keep(new Client("QZ5", 3.72, "v", NetHost::GAME_TYPE_PLAYBACK, 0.05));
  const Case cases[] = {
      {"server without connections", server,
       {"--- SERVER objectMap (0) ---", "--- 0 NODES ---", "  -- inQready 0", "OUTGOING RPCs"}},
      {"client", client, {"--- CLIENT objectMap (0) ---", "--- 0 NODES ---", "  -- inQready 0", "OUTGOING RPCs"}},
      {"playback client", viewer,
       {"--- CLIENT objectMap (0) ---", "--- 1 NODES ---", "  -- inQready 0", "OUTGOING RPCs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> texts = textsOf(NetStatusOverlay(c.role).lines());
    // Without peer or call lines the list has a fixed length, which makes the indices below valid.
    // The playback client reaches 19 too: its one node is counted in the heading but gets no lines
    // of its own.
    ASSERT_EQ(texts.size(), 19u);
    EXPECT_EQ(texts[2], "packets:        0        0");
    EXPECT_EQ(texts[11], "SPAWNOBJ: 0 ");
    std::vector<std::string> tail = {texts[9], texts[16], texts[17], texts[18]};
    EXPECT_EQ(tail, c.tail);
    EXPECT_EQ(texts.back(), "OUTGOING RPCs");
  }
}

// On the real device: a role whose connection has three windows of traffic.
class NetStatusOverlayPictureTest : public NetStatusOverlayTest {
protected:
  static constexpr float ORIGIN_X = -300.0f;
  static constexpr float ORIGIN_Y = 280.0f;

  void SetUp() override {
    NetStatusOverlayTest::SetUp();
    setPixelCamera(g);
    std::vector<GlyphCellSize> cells(223, GlyphCellSize{4, 6});
    glyphs.reset(makeGlyphTexture(cells));
    font = std::make_unique<FontQuad>();
    font->addSourceTexture(glyphs.get(), 0xFFFF);
    server = keep(new TestServer());
    NetConnection* c = connect(server);
    // The peak lies in the middle window, so the curve must rise and then fall. Bytes out are
    // never set and stay 0.
    const uint32_t bytesIn[] = {0, 100, 50};
    for (int i = 0; i < 3; i++) {
      auto* w = new NetStatistics(double(i));
      w->bytesIn = bytesIn[i];
      w->resends = uint32_t(i == 2 ? 8 : 0);
      c->history.appendChild(w);
    }
  }
  void TearDown() override {
    // The font was given a bare pointer to the glyph texture, so it is destroyed before the
    // texture.
    font.reset();
    glyphs.reset();
    NetStatusOverlayTest::TearDown();
  }
  std::vector<uint32_t> draw(int debugLevel) {
    // The debug level is global: it is set for this one picture and put back to 0 before
    // returning. The black background leaves the overlay as the only source of bright pixels.
    qov->debugLevel = debugLevel;
    g.graphics->clear(0xFF000000);
    NetStatusOverlay(server).render(Vec3(ORIGIN_X, ORIGIN_Y, 0.0f), font.get());
    std::vector<uint32_t> pixels = g.grab();
    qov->debugLevel = 0;
    return pixels;
  }
  // Pixel of world point (x, y): the screen centre is the origin, y up.
  static int column(float x) { return int(400.0f + x); }
  static int row(float y) { return int(300.0f - y); }
  // Yellow needs strong red and green and little blue, while white is judged by blue alone. No
  // pixel can be both, which keeps graph and text apart on the black ground.
  static bool yellow(uint32_t p) { return ((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) > 128 && (p & 0xFF) < 64; }
  static bool white(uint32_t p) { return (p & 0xFF) > 128; }
  // Both corners are included and nothing is clipped: the rectangle must lie within the 800 by 600
  // picture.
  int count(const std::vector<uint32_t>& px, bool (*kind)(uint32_t), int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) n += kind(px[size_t(y) * 800 + x]);
    return n;
  }

  std::unique_ptr<Texture> glyphs;
  std::unique_ptr<FontQuad> font;
  TestServer* server = nullptr;
};

TEST_F(NetStatusOverlayPictureTest, DrawsNothingWithoutTheDebugBit) {
  // 0x1FF sets all nine bits below 0x200, so none of those turns the overlay on.
  std::vector<uint32_t> pixels = draw(0x1FF);
  EXPECT_EQ(count(pixels, yellow, 0, 0, 799, 599) + count(pixels, white, 0, 0, 799, 599), 0);
}

TEST_F(NetStatusOverlayPictureTest, GraphsStandInTheirRectanglesWithTheScaleOnTop) {
  std::vector<uint32_t> pixels = draw(0x200);
  // Outlines of the three rectangles: top edge at y -250, 98 wide, 2 apart.
  for (int i = 0; i < 3; i++) {
    float left = ORIGIN_X + 100.0f * float(i);
    SCOPED_TRACE(i);
    // The range covers 79 columns and three rows. More than 60 yellow pixels means a nearly
    // unbroken edge, and the extra row on each side allows for rasterization.
    EXPECT_GT(count(pixels, yellow, column(left + 10), row(-250) - 1, column(left + 88), row(-250) + 1), 60);
    EXPECT_GT(count(pixels, yellow, column(left + 10), row(-298) - 1, column(left + 88), row(-298) + 1), 60);
  }
  // "bytes in": 0, 100, 50 on a scale of 125: the peak at the middle column, 0.8 of the height.
  float middle = ORIGIN_X + 49.0f;
  // 48 * 100 / 125 = 38.4 above the bottom at -298 gives y -259.6, which is row 559.
  float peak = -298.0f + 48.0f * 100.0f / 125.0f;
  EXPECT_GT(count(pixels, yellow, column(middle) - 1, row(peak) - 1, column(middle) + 1, row(peak) + 1), 0);
  // Rows 552 to 556, between the top edge and the peak, must be free of yellow, so the curve does
  // not overshoot.
  EXPECT_EQ(count(pixels, yellow, column(middle) - 1, row(-250) + 2, column(middle) + 1, row(peak) - 3), 0);
  // The last value stands 48 * 50 / 125 = 19.2 above the bottom, at y -278.8 or row 578. It is
  // probed just short of the right edge at 98, where the curve is still slightly higher; the two
  // rows of margin cover that.
  float end = -298.0f + 48.0f * 50.0f / 125.0f;
  EXPECT_GT(count(pixels, yellow, column(ORIGIN_X + 96.0f), row(end) - 2, column(ORIGIN_X + 97.0f), row(end) + 2), 0);
  // "bytes out" is all zero: the strip lies on the bottom edge, the inside stays dark.
  EXPECT_EQ(count(pixels, yellow, column(ORIGIN_X + 102.0f), row(-252), column(ORIGIN_X + 196.0f), row(-295)), 0);
  // Text: the first line one large step below the origin, the last below the whole column.
  Lines lines = NetStatusOverlay(server).lines();
  float lastY = ORIGIN_Y;
  // The step is taken before a line is drawn. With no peers, 7 large and 12 small steps make 260,
  // so the last line stands at y 20, row 280.
  for (const auto& l : lines) lastY -= l.step;
  EXPECT_GT(count(pixels, white, column(ORIGIN_X), row(ORIGIN_Y - 20.0f) - 8, column(ORIGIN_X) + 200,
                  row(ORIGIN_Y - 20.0f) + 8), 0);
  EXPECT_GT(count(pixels, white, column(ORIGIN_X), row(lastY) - 8, column(ORIGIN_X) + 200, row(lastY) + 8), 0);
  // From 12 rows below the last line down to just above the graphs there is no more text.
  EXPECT_EQ(count(pixels, white, column(ORIGIN_X), row(lastY) + 12, column(ORIGIN_X) + 200, row(-240)), 0);
}

TEST_F(NetStatusOverlayPictureTest, OneWindowDrawsNoGraph) {
  // The loop deletes the oldest window until first and last are the same one. It relies on a
  // deleted window leaving the list by itself. A single value gives no line to draw, and the
  // outlines are left out as well.
  NetConnection* c = server->connection;
  while (c->history.firstChild != c->history.lastChild) delete QovBase::fromLink(c->history.firstChild);
  std::vector<uint32_t> pixels = draw(0x200);
  EXPECT_EQ(count(pixels, yellow, 0, row(-240), 799, 599), 0);
}

}  // namespace
