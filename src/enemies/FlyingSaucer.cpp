/*
 * Runs an enemy whose kind selects a table row with its health, scale and points. Setup applies
 * that row, replication carries the kind, and netPostReplicate() derives points and burst length
 * from it. Each tick moves the saucer first, then lets Enemy schedule shots, and finally animates
 * it on clients.
 */
#include "enemies/FlyingSaucer.h"

#include <algorithm>

#include "effects/PropFrames.h"
#include "effects/SparkFlash.h"
#include "enemies/BossKit.h"
#include "enemies/MotionController.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "frontend/remapClamped.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "weapons/BulletZigZag.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(FlyingSaucer, Enemy);

namespace {

// This is 3π/2 radians, three quarters of a full turn.
constexpr float STRAIGHT_DOWN = 4.712389f;

class CallSaucerConstruct : public IntArgCall {
  QOV_DECLARE_CLASS(CallSaucerConstruct)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &FlyingSaucer::classRecord; }
  // These bounds match the clamp in local_construct() and the range in netReplicate(); all three
  // follow KIND_COUNT.
  int32_t lowest() override { return 0; }
  int32_t highest() override { return FlyingSaucer::KIND_COUNT - 1; }
  void execute() override { static_cast<FlyingSaucer*>(target)->local_construct(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallSaucerConstruct, IntArgCall);

}  // namespace

FlyingSaucer::FlyingSaucer() {
  frames = static_cast<Texture*>(qov->resourceManager->find("flyingSaucer"));
  // A random starting phase keeps saucers that appear together from animating in step.
  animPhase = localRandom();
  shotIntervalMin = 1.0;
  shotIntervalMax = 1.0;
  burstGap = 0.25;
  // The order of these calls does not matter, because dropLoot() goes by slot number. Slot 0 is
  // rolled first and its success skips slot 1; slot 5 is rolled either way.
  setLoot(1, 0.033333335f, 1);
  setLoot(0, 0.033333335f, 1);
  setLoot(5, 0.1f, 4);
}

FlyingSaucer::~FlyingSaucer() = default;

const FlyingSaucer::KindRow& FlyingSaucer::row(int32_t kind) {
  if (kind < 0 || kind >= KIND_COUNT) qovLog("FlyingSaucer::row", "WARNING: saucer kind %d outside 0..3.", kind);
  return KINDS[std::clamp(kind, 0, KIND_COUNT - 1)];
}

int32_t FlyingSaucer::burstForPlanet(int planet) { return planet >= 10 ? 3 : planet >= 5 ? 2 : 1; }

void FlyingSaucer::construct(int32_t newKind) { CallSaucerConstruct(this, newKind).call(); }

void FlyingSaucer::local_construct(int32_t newKind) {
  Enemy::local_construct();
  kind = std::clamp(newKind, 0, KIND_COUNT - 1);
  // Passing the unclamped value lets row() log a bad kind; the member already holds the clamped
  // one.
  const KindRow& r = row(newKind);
  setHealth(planetScaled(r.baseHealth, HEALTH_PER_PLANET));
  BossKit::addCircle(this, Vec3(), BASE_RADIUS * r.scale);
  setScale(r.scale);
}

void FlyingSaucer::netPostReplicate() {
  Enemy::netPostReplicate();
  GameController* gc = GameController::current();
  // Burst length and points are worked out here from planet and kind, so neither has to travel in
  // the packet.
  burstLength = burstForPlanet(gc ? gc->planet : 0);
  points = row(kind).points;
}

void FlyingSaucer::tick(double time, double dt) {
  if (motionController) {
    // Moving first means that a shot scheduled in Enemy::tick() starts from this tick's position.
    motionController->tick(time, dt);
    const Vec3& out = motionController->outputPosition;
    setPosition(out.x, out.y, out.z);
  }
  Enemy::tick(time, dt);
  animate(dt);
}

void FlyingSaucer::animate(double dt) {
  ClientScope scope;
  if (scope.isServer) return;
  animPhase = PropFrames::advancePhase(animPhase, 2.0 * dt);
  if (frames && !frames->frames.empty()) {
    Skin* frame = PropFrames::loopFrame(frames, animPhase);
    if (frame != pSkin) setSkin(frame);
  }
  // The engine sound waits for the first tick in which the saucer is visible, then clearing the
  // flag keeps it from playing again.
  if (bEngineSoundPending && isVisible()) {
    float f = remapClamped(-0.5f, 0.0f, 0.5f, 1.0f, scale.x);
    playSoundNamedAt("saucerEngine", position.x, position.y, position.z, f, f);
    bEngineSoundPending = false;
  }
}

void FlyingSaucer::local_attack(float x, float y, float z, int32_t) {
  // There is no scope test here, unlike in EggShip: each peer that runs the call builds its own
  // zap, starting from the call's coordinates rather than from its local position.
  auto* zap = new BulletZigZag();
  QovNetwork::getActiveRole()->registerObject(zap, 0);
  zap->construct(x, y, z, STRAIGHT_DOWN, zapSpeed);
  BossKit::place(zap, BossKit::shotLayer());
  playSoundNamedAt("zigzagZap", position.x, position.y, position.z, 0.0f, 0.0f);
}

void FlyingSaucer::local_onDeath(QovBase* killer) {
  Enemy::local_onDeath(killer);
  QovBase* layer = BossKit::displayEffects();
  if (!layer) return;
  // The flash grows with the saucer: at scale 0.5 the first two sizes become 50 and 100.
  float s = scale.x;
  layer->appendChild(new SparkFlash(10, position.x, position.y, position.z, 100.0f * s, 200.0f * s, 0.0f,
                                    BossKit::TWO_PI, 0xFF8080FF, 1.0, 5.0f * s));
  playSoundNamedAt("explosionSmall", position.x, position.y, position.z, 0.25f, 0.5f);
}

void FlyingSaucer::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  // The kind follows Enemy's data in the same order for writing and reading.
  doIntInRange(packet, kind, 0, KIND_COUNT - 1, "saucer kind out of range");
}
