/*
 * Supplies five guns for BossUfo's cycle: links 2 to 5 fire in each of the three volleys, link 1
 * once per stop.
 */
#include "enemies/BossUfoArmed3.h"

#include "enemies/BossKit.h"

QOV_IMPLEMENT_HASHED_CLASS(BossUfoArmed3, BossUfo);

namespace {
constexpr float PI = BossKit::PI;
}  // namespace

const BossUfo::Mount BossUfoArmed3::MOUNTS[TURRETS] = {
    {4, Vec3(-20.0f, -20.0f, 0.0f), 5.0f * PI / 4.0f, false, 3},
    {4, Vec3(20.0f, -20.0f, 0.0f), 7.0f * PI / 4.0f, false, 4},
    {4, Vec3(-40.0f, 0.0f, 0.0f), 3.0f * PI / 4.0f, false, 2},
    {4, Vec3(40.0f, 0.0f, 0.0f), PI / 4.0f, false, 5},
    {1, Vec3(0.0f, 10.0f, 0.0f), PI / 2.0f, true, 1},
};

const BossUfo::Cycle BossUfoArmed3::CYCLE = {0.35f, 0.1, 0.4, 3};

BossUfoArmed3::BossUfoArmed3() {
  points = 250000;
  for (int i = 0; i < TURRETS; i++) links.push_back(std::make_unique<ObjectLink>(this));
}

BossUfoArmed3::~BossUfoArmed3() = default;

void BossUfoArmed3::local_construct() { constructArmed(HEALTH, MOUNTS, TURRETS); }

void BossUfoArmed3::local_onStateChange() { runCycle(CYCLE); }

void BossUfoArmed3::aimTurrets(float rate) {
  Vec3 ship;
  // Without a ship no gun is turned, but fireTurrets still fires along the old aims.
  if (!findShip(ship)) return;
  if (volleyCount == 0) aimLink(1, ship, rate);
  for (int link = 2; link <= 5; link++) aimLink(link, ship, rate);
}

void BossUfoArmed3::fireTurrets() {
  // Link 1 is aimed before the first volley but fires in the second, so it shoots at where the
  // ship was about half a second earlier, after its turn.
  if (volleyCount == 1) fireLink(1);
  for (int link = 2; link <= 5; link++) fireLink(link);
}

void BossUfoArmed3::netReplicate(Packet& packet) { serializeArmed(packet); }
