/*
 * Supplies six guns for BossUfo's cycle: a heavy opening volley, then seven single shots, each 0.2
 * s after the last.
 */
#include "enemies/BossUfoArmed4.h"

#include "enemies/BossKit.h"

QOV_IMPLEMENT_HASHED_CLASS(BossUfoArmed4, BossUfo);

namespace {
constexpr float BOSS_UFO_ARMED4_PI = BossKit::PI;
}  // namespace

const BossUfo::Mount BossUfoArmed4::MOUNTS[TURRETS] = {
    {2, Vec3(-20.0f, -20.0f, 0.0f), 5.0f * BOSS_UFO_ARMED4_PI / 4.0f, false, 3},
    {2, Vec3(20.0f, -20.0f, 0.0f), 7.0f * BOSS_UFO_ARMED4_PI / 4.0f, false, 4},
    {0, Vec3(-40.0f, 0.0f, 0.0f), 3.0f * BOSS_UFO_ARMED4_PI / 4.0f, true, 2},
    {0, Vec3(40.0f, 0.0f, 0.0f), BOSS_UFO_ARMED4_PI / 4.0f, true, 5},
    {1, Vec3(-10.0f, 10.0f, 0.0f), BOSS_UFO_ARMED4_PI / 2.0f, true, 1},
    {1, Vec3(10.0f, 10.0f, 0.0f), BOSS_UFO_ARMED4_PI / 2.0f, true, 6},
};

const BossUfo::Cycle BossUfoArmed4::CYCLE = {0.4f, 0.1, 0.1, 8};

BossUfoArmed4::BossUfoArmed4() {
  points = 500000;
  for (int i = 0; i < TURRETS; i++) links.push_back(std::make_unique<ObjectLink>(this));
}

BossUfoArmed4::~BossUfoArmed4() = default;

void BossUfoArmed4::local_construct() { constructArmed(HEALTH, MOUNTS, TURRETS); }

void BossUfoArmed4::local_onStateChange() { runCycle(CYCLE); }

void BossUfoArmed4::aimTurrets(float rate) {
  Vec3 ship;
  bool bShip = findShip(ship);
  // Links 1, 6, 2 and 5 fire only in the first volley, so they are aimed only for it. The
  // bottom-edge pair does not need a ship and is aimed even when none is found.
  if (volleyCount == 0) {
    aimLink(1, bottomEdge(-0.8f), rate);
    aimLink(6, bottomEdge(0.8f), rate);
    if (bShip) {
      aimLink(2, ship, rate);
      aimLink(5, ship, rate);
    }
  }
  if (!bShip) return;
  aimLink(3, ship, rate);
  aimLink(4, ship, rate);
}

void BossUfoArmed4::fireTurrets() {
  if (volleyCount == 0)
    for (int link : {1, 6, 2, 5}) fireLink(link);
  // Link 3 fires at counts 0, 2, 4 and 6 and link 4 at 1, 3, 5 and 7, so each gets four shots per
  // stop.
  fireLink(volleyCount % 2 == 0 ? 3 : 4);
}

void BossUfoArmed4::netReplicate(Packet& packet) { serializeArmed(packet); }
