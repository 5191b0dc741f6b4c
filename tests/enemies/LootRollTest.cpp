// The loot roll of a dying enemy: slots, the exclusive group 0..2, the wave limits of power-ups
// and gifts, and the random types, with the collectibles recorded instead of created.
#include <algorithm>
#include <map>

#include "enemies/Enemy.h"
#include "enemies/EnemyPeers.h"
#include "enemies/PathEnemy.h"
#include "platform/win32/CRandom.h"

namespace {

struct Drop {
  int kind;
  int32_t type;
};

// The list is static because the spawn hook is a plain function pointer and can't reach the
// fixture. It outlives each test, so SetUp and kill clear it.
std::vector<Drop>& drops() {
  static std::vector<Drop> list;
  return list;
}

// Records the drop and puts a plain registered object into the holder, counting power-ups and
// gifts in the wave as the collectibles' spawn handlers do.
void recordDrop(Enemy* enemy, int kind, int32_t type, const Vec3&) {
  drops().push_back({kind, type});
  // Power-ups and gifts share this one count, and the roll compares it with the wave limits.
  // Without the increment a slot with a count above one would never hit its limit.
  if (kind == Enemy::LOOT_POWERUP || kind == Enemy::LOOT_GIFT) GameController::current()->waveStats.powerupsSpawned++;
  auto* pickup = new QovBase();
  // Registered before it is added by RPC, so that the pickup shows up on the client as well; the
  // last test counts it there.
  QovNetwork::getActiveRole()->registerObject(pickup, 0);
  enemy->attachmentHolder->rpc_addChild(pickup);
}

class LootRollTest : public ::testing::Test {
public:
  void SetUp() override {
    drops().clear();
    Enemy::spawnCollectible = &recordDrop;
    // A fixed seed makes the random type draws repeat from run to run.
    crtSrand(1234);
  }
  // Both hooks are static members of Enemy, so they would leak into later tests if they were not
  // put back.
  void TearDown() override {
    Enemy::spawnCollectible = &Enemy::spawnCollectibleDefault;
    Enemy::unlockableActive = nullptr;
  }
  // Kills an enemy with the given loot slots (slot, chance, count) and returns its drops.
  std::vector<Drop> kill(const std::vector<std::tuple<int, float, int32_t>>& slots) {
    // Clearing first makes the result hold this kill's drops alone. The enemy has 1 health and
    // takes 100 damage, so the one hit kills it and triggers the roll before the list is returned.
    drops().clear();
    auto* enemy = peers.spawn<PathEnemy>([&](PathEnemy* e) {
      e->construct();
      e->setHealth(1);
    });
    // A path enemy without followers would otherwise be removed for being empty.
    enemy->bRemoveWhenEmpty = false;
    for (auto [slot, chance, count] : slots) enemy->setLoot(slot, chance, count);
    peers.hit(enemy, nullptr, 100);
    return drops();
  }
  static std::vector<int> kinds(const std::vector<Drop>& list) {
    std::vector<int> out;
    for (const Drop& d : list) out.push_back(d.kind);
    return out;
  }

  EnemyPeers peers;
};

// Slots are rolled in rising order, and a success in slots 0 to 2 skips the rest of the group up
// to slot 3. In the second case slot 1 gives the gift, slots 2 and 3 are passed over, and slot 10
// adds two foods.
TEST_F(LootRollTest, SlotsSpawnTheirKindsAndTheFirstGroupIsExclusive) {
  using K = Enemy::LootKind;
  struct Case {
    const char* name;
    std::vector<std::tuple<int, float, int32_t>> slots;
    std::vector<int> expected;
  } cases[] = {
      {"power-up wins over food of slot 2", {{0, 1.0f, 1}, {2, 1.0f, 1}}, {K::LOOT_POWERUP}},
      {"gift then the rest after the group", {{1, 1.0f, 1}, {2, 1.0f, 1}, {3, 1.0f, 1}, {10, 1.0f, 2}},
       {K::LOOT_GIFT, K::LOOT_FOOD, K::LOOT_FOOD}},
      {"slot 3 spawns nothing", {{3, 1.0f, 4}}, {}},
      {"every chance 0", {{0, 0.0f, 1}, {4, 0.0f, 3}, {10, -1.0f, 1}}, {}},
      {"count 0 spawns nothing", {{4, 1.0f, 0}, {6, 1.0f, 1}}, {K::LOOT_FOOD}},
      {"three coins of the rare skin", {{4, 1.0f, 3}}, {K::LOOT_COIN, K::LOOT_COIN, K::LOOT_COIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder raises this count, so it is reset to keep one case's drops from using up the
    // next one's limit.
    peers.server.gc->waveStats.powerupsSpawned = 0;
    EXPECT_EQ(kinds(kill(c.slots)), c.expected);
  }
}

TEST_F(LootRollTest, FixedSlotsDropTheirTypes) {
  auto list = kill({{2, 1.0f, 1}});
  list = kill({{4, 1.0f, 1}, {6, 1.0f, 1}, {7, 1.0f, 1}, {8, 1.0f, 1}, {10, 1.0f, 1}});
  std::vector<std::pair<int, int32_t>> got;
  for (const Drop& d : list) got.emplace_back(d.kind, d.type);
  // Drops arrive in slot order: slots 4, 6, 7, 8 and 10. Slots 5 and 9 are left out because their
  // types are random; they are tested further down.
  EXPECT_EQ(got, (std::vector<std::pair<int, int32_t>>{{Enemy::LOOT_COIN, 2},
                                                       {Enemy::LOOT_FOOD, 8},
                                                       {Enemy::LOOT_FOOD, 7},
                                                       {Enemy::LOOT_FOOD, 6},
                                                       {Enemy::LOOT_FOOD, 0}}));
  ASSERT_EQ(kill({{2, 1.0f, 1}}).size(), 1u);
  EXPECT_EQ(drops()[0].type, 1);
}

TEST_F(LootRollTest, WaveLimitsHoldPowerUpsAndGiftsPerPlayer) {
  // One player and one power-up already in the wave: slot 0 succeeds but spawns nothing, and the
  // group still ends the roll of slots 1 to 3.
  peers.server.gc->waveStats.powerupsSpawned = 1;
  // The wave limit for power-ups is one per player, so the count of 1 already fills it.
  EXPECT_TRUE(kill({{0, 1.0f, 1}, {1, 1.0f, 1}, {2, 1.0f, 1}}).empty());
  // Slot 0 switched off: the gift's limit is two per player.
  EXPECT_EQ(kinds(kill({{1, 1.0f, 5}})), std::vector<int>{Enemy::LOOT_GIFT});
  // The gift above raised the count from 1 to 2, which fills the gift limit. That is also why five
  // requested gifts gave one.
  EXPECT_TRUE(kill({{1, 1.0f, 5}}).empty());
  peers.server.gc->waveStats.powerupsSpawned = 0;
  // From an empty wave the first of three power-ups uses up the limit, so the count is cut short
  // within a single slot.
  EXPECT_EQ(kill({{0, 1.0f, 3}}).size(), 1u);
}

TEST_F(LootRollTest, RandomTypesFollowTheirDraws) {
  std::map<int32_t, int> coins;
  // Ten kills of 100 coins give 1000 draws, hence the division by 1000 below; the expected shares
  // are about 0.063, 0.234 and 0.703.
  for (int i = 0; i < 10; i++)
    for (const Drop& d : kill({{5, 1.0f, 100}})) coins[d.type]++;
  // Type 2 with 1/16, type 1 with 1/4 of the rest, type 0 otherwise.
  EXPECT_NEAR(coins[2] / 1000.0, 0.0625, 0.025);
  EXPECT_NEAR(coins[1] / 1000.0, 0.25 * 0.9375, 0.05);
  EXPECT_NEAR(coins[0] / 1000.0, 0.75 * 0.9375, 0.05);

  std::map<int32_t, int> foods;
  for (const Drop& d : kill({{9, 1.0f, 400}})) foods[d.type]++;
  // Four distinct types with a lowest of 2 and a highest of 5 mean that 2, 3, 4 and 5 all occur
  // and nothing else does.
  EXPECT_EQ(foods.size(), 4u);
  EXPECT_EQ(foods.begin()->first, 2);
  EXPECT_EQ(foods.rbegin()->first, 5);
}

// The highest type rises by one per planet from planet 1 to 4 and then stays at 5. Type 6 needs
// both a planet above 4 and the unlockable: planet 9 without it and planet 4 with it both stop at
// 5.
TEST_F(LootRollTest, GiftTypesWidenWithThePlanet) {
  struct Case {
    int planet;
    bool bFork;
    int32_t highest;
  } cases[] = {{0, false, 2}, {1, false, 2}, {2, false, 3}, {3, false, 4}, {4, false, 5},
               {9, false, 5}, {4, true, 5},  {5, true, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "planet " << c.planet << " fork " << c.bFork);
    peers.setGame(c.planet, 0);
    // The plus turns the lambda into a function pointer, which gives both branches of the
    // conditional a common type. It answers true for index 4 alone.
    Enemy::unlockableActive = c.bFork ? +[](int index) { return index == 4; } : nullptr;
    int32_t lowest = 99, highest = -1;
    for (int i = 0; i < 200; i++) {
      // Reset before each kill, or the limit of two gifts per player would stop the drops after
      // the second one.
      peers.server.gc->waveStats.powerupsSpawned = 0;
      for (const Drop& d : kill({{1, 1.0f, 1}})) {
        lowest = std::min(lowest, d.type);
        highest = std::max(highest, d.type);
      }
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, c.highest);
  }
}

TEST_F(LootRollTest, CarriedObjectsReplaceTheRollAndReachThePickupLayer) {
  drops().clear();
  auto* enemy = peers.spawn<PathEnemy>([&](PathEnemy* e) {
    e->construct();
    e->setHealth(1);
  });
  enemy->bRemoveWhenEmpty = false;
  // A certain drop, so the empty list below shows that the carried object suppressed the roll.
  enemy->setLoot(10, 1.0f, 1);
  QovBase* cargo = nullptr;
  peers.onServer([&] {
    cargo = new QovBase();
    peers.server.role->registerObject(cargo, 0);
    enemy->attach(cargo);
  });
  peers.deliver();
  EXPECT_EQ(cargo->parent, enemy->attachmentHolder);
  peers.hit(enemy, nullptr, 100);
  EXPECT_TRUE(drops().empty());
  EXPECT_EQ(cargo->parent, peers.server.gc->layerCollectibles);
  EXPECT_EQ(peers.clientCopy(cargo)->parent, peers.client.gc->layerCollectibles);
  // Rolled loot goes the same way.
  kill({{10, 1.0f, 2}});
  // Three are the carried object plus the two foods just rolled.
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerCollectibles), 3);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerCollectibles), 3);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

}  // namespace
