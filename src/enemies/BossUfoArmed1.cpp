/*
 * Supplies the turret table, timing and per-volley choices for a three-gun saucer; the flight and
 * the cycle come from BossUfo.
 */
#include "enemies/BossUfoArmed1.h"

#include "enemies/BossKit.h"

QOV_IMPLEMENT_HASHED_CLASS(BossUfoArmed1, BossUfo);

namespace {
constexpr float PI = BossKit::PI;
}  // namespace

const BossUfo::Mount BossUfoArmed1::MOUNTS[TURRETS] = {
    {0, Vec3(-20.0f, -20.0f, 0.0f), 5.0f * PI / 4.0f, false, 2},
    {0, Vec3(20.0f, -20.0f, 0.0f), 7.0f * PI / 4.0f, false, 3},
    {1, Vec3(0.0f, 0.0f, 0.0f), PI / 2.0f, true, 1},
};

const BossUfo::Cycle BossUfoArmed1::CYCLE = {0.25f, 1.0, 0.5, 3};

BossUfoArmed1::BossUfoArmed1() {
  points = 25000;
  // The links must exist before constructArmed stores guns in them.
  for (int i = 0; i < TURRETS; i++) links.push_back(std::make_unique<ObjectLink>(this));
}

BossUfoArmed1::~BossUfoArmed1() = default;

void BossUfoArmed1::local_construct() { constructArmed(HEALTH, MOUNTS, TURRETS); }

void BossUfoArmed1::local_onStateChange() { runCycle(CYCLE); }

void BossUfoArmed1::aimTurrets(float rate) {
  // These two aims need no ship. In an 800-wide view link 1 points at x -320 for the first volley,
  // then turns to 320 at rate 0.25 * 3 = 0.75; the third volley keeps that aim.
  if (volleyCount == 0) aimLink(1, bottomEdge(-0.8f), rate);
  if (volleyCount == 1) aimLink(1, bottomEdge(0.8f), 0.25f * rate);
  Vec3 ship;
  if (!findShip(ship)) return;
  aimLink(2, ship, rate);
  aimLink(3, ship, rate);
}

void BossUfoArmed1::fireTurrets() {
  if (volleyCount == 0 || volleyCount == 2) fireLink(1);
  fireLink(2);
  fireLink(3);
}

void BossUfoArmed1::netReplicate(Packet& packet) { serializeArmed(packet); }
