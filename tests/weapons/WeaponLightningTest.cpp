// The chained weapons: the lightning groups and plasma rows built per level, the trigger's
// press and release, and the strike of every emitter at each shot.
#include "weapons/WeaponLightning.h"

#include "weapons/BulletLightning.h"
#include "weapons/BulletPlasma.h"
#include "weapons/WeaponPlasma.h"
#include "weapons/WeaponsFixture.h"

namespace {

// Covers the two weapons whose emitters stay attached and strike while the trigger is held. The
// first tests compare the emitters built for a level with expected damage and strength; the later
// ones drive the weapon through bFire and tick, which takes the emitters from idle to firing and
// back. The last test repeats press, strike and release across the network, with the client
// following the delivered messages.
class WeaponLightningTest : public WeaponsFixture {
protected:
  std::vector<BulletChained*> emitters(Peer* peer = nullptr) {
    std::vector<BulletChained*> out;
    for (QovBase* c : childrenOf(weapon(0, peer))) out.push_back(static_cast<BulletChained*>(c));
    return out;
  }
};

TEST_F(WeaponLightningTest, LightningGroupsPerLevel) {
  struct Case {
    int level;
    int count;
    int total;     // damage of all emitters together
    float strength;
  };
  // Levels 19 and 31 repeat the values of 10 and 20, which shows that nothing changes between
  // those steps.
  const Case cases[] = {{0, 1, 40, 0.5f},   {5, 1, 390, 1.0f},  {6, 2, 490, 0.6f},  {9, 2, 850, 0.9f},
                        {10, 2, 990, 1.0f}, {19, 2, 990, 1.0f}, {20, 3, 1500, 1.0f}, {31, 3, 1500, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The fixture is restarted so that each case builds its emitters from its own starting level.
    TearDown();
    SetUp();
    addPlayer(4, c.level);
    std::vector<BulletChained*> set = emitters();
    ASSERT_EQ(static_cast<int>(set.size()), c.count);
    int total = 0;
    for (BulletChained* e : set) {
      EXPECT_EQ(e->getClass(), &BulletLightning::classRecord);
      EXPECT_FLOAT_EQ(e->strength, c.strength);
      EXPECT_FLOAT_EQ(e->searchAngle, WeaponLightning::SEARCH_ANGLE);
      EXPECT_EQ(e->damageKind, 4u);
      // New emitters are idle until a tick sees the trigger pressed.
      EXPECT_FALSE(e->bFiring);
      total += e->damage;
    }
    EXPECT_EQ(total, c.total);
  }
  // Below level zero there is no group, so a caller has to check for null before using the result.
  EXPECT_EQ(WeaponLightning::groupFor(-1), nullptr);
}

TEST_F(WeaponLightningTest, PlasmaKeepsOneEmitterWhoseValuesFollowTheLevel) {
  struct Case {
    int level, damage;
    float strength;
  };
  const Case cases[] = {{0, 200, 0.3f}, {5, 900, 0.75f}, {10, 1400, 1.0f}, {19, 1400, 1.0f}, {20, 1600, 1.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TearDown();
    SetUp();
    addPlayer(5, c.level);
    std::vector<BulletChained*> set = emitters();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]->getClass(), &BulletPlasma::classRecord);
    EXPECT_EQ(set[0]->damage, c.damage);
    EXPECT_FLOAT_EQ(set[0]->strength, c.strength);
    EXPECT_FLOAT_EQ(set[0]->searchAngle, WeaponPlasma::SEARCH_ANGLE);
    EXPECT_FLOAT_EQ(set[0]->position.y, 20.0f);
  }
}

TEST_F(WeaponLightningTest, NoEmittersBelowLevelZeroYetShotsRecoil) {
  addPlayer(4, -1);
  EXPECT_TRUE(emitters().empty());
  player()->bFire = true;
  // The shot takes place with nothing to strike: recoil and heat change as usual, but shotsFired
  // stays 0 because it counts emitters.
  weapon()->tick(1.0, 0.05);
  EXPECT_FLOAT_EQ(ship()->recoilStrength, -8.0f);
  EXPECT_LT(ship()->heat, 1.0f);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 0);
}

TEST_F(WeaponLightningTest, EveryEmitterStrikesAtEachShotAndHiddenOnesAreSkipped) {
  addPlayer(4, 20, Vec3(0.0f, -200.0f, 0.0f));
  std::vector<BulletChained*> set = emitters();
  ASSERT_EQ(set.size(), 3u);
  DamageTarget* t = addTarget(0.0f, 0.0f, 5.0f, *server);
  // Hiding one side emitter must leave it idle and uncounted, so three emitters give two shots.
  set[1]->bHidden = 1;
  player()->bFire = true;
  weapon()->tick(1.0, 0.05);
  EXPECT_TRUE(set[0]->bFiring);
  EXPECT_FALSE(set[1]->bFiring);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 2);  // one per striking emitter
  ASSERT_EQ(t->hits.size(), 1u);                   // only the centre emitter's cone holds it
  EXPECT_EQ(t->hits[0].amount, 500);
  player()->bFire = false;
  // The first tick after the trigger is let go ends the firing and drops the target, so no emitter
  // holds on to an old one.
  weapon()->tick(1.05, 0.05);
  EXPECT_FALSE(set[0]->bFiring);
  EXPECT_EQ(set[0]->target.get(), nullptr);
}

TEST_F(WeaponLightningTest, ClientEmittersFollowTheServersPressStrikeAndRelease) {
  addClient();
  addPlayer(5, 3, Vec3(0.0f, -200.0f, 0.0f));
  DamageTarget* t = addTarget(0.0f, 0.0f, 20.0f, *server);
  // The server already has its target; the client needs a counterpart, or the struck object could
  // not be found there.
  onEveryPeer([&](Peer& peer) {
    if (&peer == client.get()) addTarget(0.0f, 0.0f, 20.0f, peer);
  });
  server->role->outgoingPacket.clear();
  player()->bFire = true;
  weapon()->tick(1.0, 0.05);
  deliver();
  // at() throws on an empty set, so a client without emitters fails cleanly instead of reading
  // past the end.
  BulletChained* mine = emitters(client.get()).at(0);
  EXPECT_TRUE(mine->bFiring);
  ASSERT_EQ(t->hits.size(), 1u);
  ASSERT_NE(mine->target.get(), nullptr);
  // Each peer has its own objects, so the targets are matched by uid and not by pointer.
  EXPECT_EQ(mine->target.get()->objectUID, emitters()[0]->target.get()->objectUID);
  EXPECT_NE(mine->arcEffect, nullptr);
  EXPECT_EQ(emitters()[0]->arcEffect, nullptr);  // the serving side draws nothing
  player()->bFire = false;
  weapon()->tick(1.05, 0.05);
  deliver();
  EXPECT_FALSE(mine->bFiring);
  EXPECT_EQ(mine->target.get(), nullptr);
}

}  // namespace
