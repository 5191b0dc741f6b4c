/*
 * Supplies four guns of one kind that fire together, four volleys per stop and 0.5 s apart, using
 * BossUfo's cycle.
 */
#include "enemies/BossUfoArmed2.h"

#include "enemies/BossKit.h"

QOV_IMPLEMENT_HASHED_CLASS(BossUfoArmed2, BossUfo);

namespace {
constexpr float BOSS_UFO_ARMED2_PI = BossKit::PI;
}  // namespace

const BossUfo::Mount BossUfoArmed2::MOUNTS[TURRETS] = {
    {2, Vec3(-20.0f, -20.0f, 0.0f), 5.0f * BOSS_UFO_ARMED2_PI / 4.0f, false, 2},
    {2, Vec3(20.0f, -20.0f, 0.0f), 7.0f * BOSS_UFO_ARMED2_PI / 4.0f, false, 3},
    {2, Vec3(-40.0f, 0.0f, 0.0f), 3.0f * BOSS_UFO_ARMED2_PI / 4.0f, false, 1},
    {2, Vec3(40.0f, 0.0f, 0.0f), BOSS_UFO_ARMED2_PI / 4.0f, false, 4},
};

const BossUfo::Cycle BossUfoArmed2::CYCLE = {0.3f, 0.1, 0.4, 4};

BossUfoArmed2::BossUfoArmed2() {
  points = 100000;
  for (int i = 0; i < TURRETS; i++) links.push_back(std::make_unique<ObjectLink>(this));
}

BossUfoArmed2::~BossUfoArmed2() = default;

void BossUfoArmed2::local_construct() { constructArmed(HEALTH, MOUNTS, TURRETS); }

void BossUfoArmed2::local_onStateChange() { runCycle(CYCLE); }

void BossUfoArmed2::aimTurrets(float rate) {
  static constexpr float FAN[4] = {-100.0f, -50.0f, 50.0f, 100.0f};
  Vec3 ship;
  // One lookup serves all four guns, so they spread around the same ship; without a ship they keep
  // their old aim and still fire.
  if (!findShip(ship)) return;
  // The offset grows with volleyCount: the first volley converges on the ship, while the fourth
  // (count 3) aims at -300, -150, 150 and 300 beside it.
  for (int link = 1; link <= 4; link++)
    aimLink(link, ship + Vec3(static_cast<float>(volleyCount) * FAN[link - 1], 0.0f, 0.0f), rate);
}

void BossUfoArmed2::fireTurrets() {
  for (int link = 1; link <= 4; link++) fireLink(link);
}

void BossUfoArmed2::netReplicate(Packet& packet) { serializeArmed(packet); }
