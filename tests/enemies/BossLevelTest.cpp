// The bosses' replicated levels (shell cracks, clothing layers) as a client receives them: a
// level outside the boss's range, in a call or in a copy of the object, is dropped with one
// WARNING line and the client's boss stays as it was.
#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "enemies/BossClothes1.h"
#include "enemies/BossFixture.h"
#include "enemies/BossMotherHen.h"
#include "enemies/BossZidiSurface.h"
#include "engine/RuntimeClassManager.h"
#include "weapons/WeaponsCall.h"

namespace {

int warningsIn(const std::string& text) {
  int n = 0;
  for (size_t at = text.find("WARNING: "); at != std::string::npos; at = text.find("WARNING: ", at + 1)) n++;
  return n;
}

class BossLevelTest : public BossFixture {
public:
  BossLevelTest() {
    BossZidiSurface::releaseGroup = [](int32_t, int32_t) {};
  }
  ~BossLevelTest() override { BossZidiSurface::releaseGroup = &BossZidiSurface::releaseGroupDefault; }

  // One boss kind: how to spawn it, the call class that sets its level, the level itself.
  struct Kind {
    const char* name;
    std::function<Enemy*(EnemyPeers&)> spawn;
    const char* callClass;
    std::function<int32_t&(Enemy*)> level;
    int32_t highest;
  };

  // Sends the level call from the server, running it there too when `bRunOnServer` (what the
  // server itself runs registers objects under the UIDs the client will use); returns whether
  // the client took the packet.
  bool sendLevelCall(const Kind& kind, Enemy* boss, int32_t value, bool bRunOnServer = false) {
    RuntimeClass* c = RuntimeClassManager::getInstance()->findByHash(hashString(kind.callClass));
    EXPECT_NE(c, nullptr) << kind.callClass;
    if (!c) return false;
    std::unique_ptr<IntArgCall> call(static_cast<IntArgCall*>(c->createObject()));
    call->target = boss;
    call->value = value;
    peers.onServer([&] {
      if (bRunOnServer)
        call->call();
      else
        call->sendToPeers();
    });
    return clientTakes(contentOf(peers.server.role->outgoingPacket));
  }
  bool clientTakes(const Bytes& bytes) {
    peers.server.role->outgoingPacket.clear();
    std::unique_ptr<Packet> in(readerOf(bytes));
    peers.as(peers.client.role, [&] { peers.client.role->processPacket(in.get()); });
    return !in->hasError();
  }
  std::string logText() { return peers.bare ? peers.bare->logText() : peers.graphics->t.logText(); }
  int newWarnings(const std::string& before) { return warningsIn(logText().substr(before.size())); }

  const Kind kinds[3] = {
      {"mother hen", [](EnemyPeers& p) -> Enemy* { return p.spawn<BossMotherHen>([](BossMotherHen* b) { b->construct(); }); },
       "CallMotherHenSetCrackStage", [](Enemy* e) -> int32_t& { return static_cast<BossMotherHen*>(e)->crackStage; },
       BossMotherHen::LAST_STAGE},
      {"zidi surface",
       [](EnemyPeers& p) -> Enemy* { return p.spawn<BossZidiSurface>([](BossZidiSurface* b) { b->construct(); }); },
       "CallZidiSurfaceSetCrackLevel", [](Enemy* e) -> int32_t& { return static_cast<BossZidiSurface*>(e)->crackLevel; },
       BossZidiSurface::LAST_LEVEL},
      {"clothes", [](EnemyPeers& p) -> Enemy* { return p.spawn<BossClothes1>([](BossClothes1* b) { b->construct(); }); },
       "CallBossClothesSetLevel", [](Enemy* e) -> int32_t& { return static_cast<BossClothes*>(e)->clothesLevel; },
       BossClothes::MAX_LEVEL},
  };
};

TEST_F(BossLevelTest, ALevelCallOutsideTheBossesRangeIsDropped) {
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Enemy* boss = kind.spawn(peers);
    Enemy* copy = peers.clientCopy(boss);
    ASSERT_NE(copy, nullptr);
    // The highest level is taken, so the path itself works.
    EXPECT_TRUE(sendLevelCall(kind, boss, kind.highest, true));
    EXPECT_EQ(kind.level(copy), kind.highest);
    int32_t health = copy->health;
    for (int32_t bad : {kind.highest + 1, -1, INT32_MAX, INT32_MIN}) {
      SCOPED_TRACE(testing::Message() << "level " << bad);
      std::string before = logText();
      EXPECT_FALSE(sendLevelCall(kind, boss, bad));
      EXPECT_EQ(newWarnings(before), 1);
      EXPECT_EQ(kind.level(copy), kind.highest);
      EXPECT_EQ(copy->health, health);
    }
  }
}

TEST_F(BossLevelTest, ACopyWithALevelOutsideTheRangeKeepsTheClientsLevel) {
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Enemy* boss = kind.spawn(peers);
    Enemy* copy = peers.clientCopy(boss);
    ASSERT_NE(copy, nullptr);
    int32_t was = kind.level(copy);
    for (int32_t bad : {kind.highest + 1, -1, INT32_MAX}) {
      SCOPED_TRACE(testing::Message() << "level " << bad);
      kind.level(boss) = bad;
      Packet out(Packet::MODE_SKIP1);
      peers.onServer([&] { boss->netReplicate(out); });
      std::unique_ptr<Packet> in(readerOf(contentOf(out)));
      std::string before = logText();
      peers.as(peers.client.role, [&] { copy->netReplicate(*in); });
      EXPECT_TRUE(in->hasError());
      EXPECT_EQ(newWarnings(before), 1);
      EXPECT_EQ(kind.level(copy), was);
    }
    kind.level(boss) = was;
  }
}

}  // namespace
