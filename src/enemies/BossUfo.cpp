/*
 * Runs the saucer's body, flight and attack cycle, and leaves the choice of targets and guns to
 * its variants. A variant fills links in its constructor and calls constructArmed, which hangs the
 * turrets and schedules the first FLY state; each state change then enters runCycle, which does
 * one step and schedules the next. Flights draw from the synchronised generator, while aiming and
 * firing are decided by the authority alone. volleyCount ties the two together, because variants
 * choose their guns by it.
 */
#include "enemies/BossUfo.h"

#include <cmath>

#include "audio/Sound.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "enemies/BossKit.h"
#include "enemies/LaserGun0.h"
#include "enemies/LaserGun1.h"
#include "enemies/LaserGun2.h"
#include "enemies/LaserGun4.h"
#include "enemies/MotionController.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BossUfo, PathEnemy);

namespace {

class CallBossUfoConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallBossUfoConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &BossUfo::classRecord; }
  void execute() override { static_cast<BossUfo*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBossUfoConstruct, WeaponsCall);

// Kinds 0, 1, 2 and 4 are known; another value reports an error and returns null. constructArmed
// uses the result unchecked, so mount tables must keep to these four.
LaserGun* makeTurret(int kind) {
  switch (kind) {
    case 0: return new LaserGun0();
    case 1: return new LaserGun1();
    case 2: return new LaserGun2();
    case 4: return new LaserGun4();
    default: QOV_ERROR("Unknown turret kind."); return nullptr;
  }
}

// False without a role, on the server and for the extra local client. The engine channel is then
// never made, which is why its uses test for null.
bool isAudible() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && !role->isServer && !role->bExtraLocalClient;
}

}  // namespace

BossUfo::BossUfo() {
  weakMask = 0x1C;
  bCountsAsSpawned = true;  // PathEnemy clears it; a saucer boss is a counted kill
  bRemoveWhenEmpty = false;
  setLoot(0, 1.0f, 1);
  setLoot(5, 1.0f, 15);
  bodyFrames = static_cast<Texture*>(qov->resourceManager->find("bossUfo"));
  body.bEventsOff = true;
  if (debugEnemies()) body.color = (body.color & 0x00FFFFFFu) | 0x40000000u;
}

BossUfo::~BossUfo() {
  if (engine) engine->stop();
}

void BossUfo::construct() { CallBossUfoConstruct(this).call(); }

void BossUfo::local_construct() {
  PathEnemy::local_construct();
  // The controller is used unchecked from here on, so it must exist once the base set-up has run.
  motionController->setRotationMode(MotionController::ROTATE_TILT_HALF);
  // Starts a full view height above the centre: y 600 in a 600-high view, whose top edge is at
  // 300.
  motionController->setState(Vec3(0.0f, BossKit::viewHeight(), 0.0f), 0.0f, 0.0f);
  // The three circles overlap and together span x from -80 to 80.
  BossKit::addCircle(this, Vec3(), 40.0f);
  BossKit::addCircle(this, Vec3(-55.0f, 0.0f, 0.0f), 25.0f);
  BossKit::addCircle(this, Vec3(55.0f, 0.0f, 0.0f), 25.0f);
  if (isAudible()) {
    engine = std::make_unique<SoundChannel>(static_cast<Sound*>(qov->resourceManager->find("ufoEngine")));
    engine->play();
  }
}

void BossUfo::constructArmed(int32_t health, const Mount* mounts, int count) {
  // The qualified name bypasses virtual dispatch. The variants' local_construct calls this method,
  // so a virtual call would recurse without end.
  BossUfo::local_construct();
  setHealth(health);
  for (int i = 0; i < count; i++) {
    const Mount& m = mounts[i];
    LaserGun* gun = makeTurret(m.kind);
    // The gun is registered before it is constructed and announced, and attached only after that.
    // The constant mount table gives each peer the same creation order.
    QovNetwork::getActiveRole()->registerObject(gun, 0);
    gun->construct(m.offset.x, m.offset.y, m.angle, m.bTentacle);
    gun->rpc_netPostReplicate();
    gun->rpc_netPostSpawn();
    attachFollower(gun);
    // Links count from 1, so link 2 is stored in links[1]. A gun whose link is out of range still
    // hangs from the boss but cannot be reached by aimLink or fireLink.
    if (m.link >= 1 && m.link <= static_cast<int>(links.size())) links[m.link - 1]->set(gun);
  }
  gotoState(FLY, 1.0);
}

// Returns null for a number out of range, an emptied link or an object that is not a LaserGun, so
// aiming and firing skip lost turrets.
LaserGun* BossUfo::turret(int link) const {
  if (link < 1 || link > static_cast<int>(links.size())) return nullptr;
  QovBase* target = links[link - 1]->get();
  if (!target || !target->getClass()->isDerivedFrom(&LaserGun::classRecord)) return nullptr;
  return static_cast<LaserGun*>(target);
}

void BossUfo::tick(double time, double dt) {
  PathEnemy::tick(time, dt);
  if (!BossKit::isDisplayPeer()) return;
  // Four animation rounds per second; fmod keeps the phase below 1. With 9 frames a phase of 0.5
  // picks index 4.
  animPhase = std::fmod(animPhase + 4.0f * static_cast<float>(dt), 1.0f);
  const auto n = bodyFrames ? static_cast<int32_t>(bodyFrames->frames.size()) : 0;
  const auto index = static_cast<int32_t>(static_cast<float>(n - 1) * animPhase);
  // Without frames n is 0 and this test fails the index before the frame list is read.
  if (index < 0 || index >= n) {
    QOV_ERROR("The \"bossUfo\" frame index is out of range.");
    return;
  }
  body.setTransform(bodyFrames->frames[static_cast<size_t>(index)], &position, &rotation, &scale);
  if (engine) engine->setPanFromX(position);
}

void BossUfo::render() {
  Enemy::render();
  body.render();
}

void BossUfo::flyToRandomPoint(float rate) {
  // Peers stay in step only if each makes the same draws in the same order, so a draw must not
  // depend on local state.
  NetRandom& random = QovNetwork::getActiveRole()->netRandom;
  float r1 = random.getF(1.5f) - 0.75f;
  float r2 = random.getF(0.25f) + 0.5f;
  float r3 = random.getF(1.5f) - 0.75f;
  float r4 = random.getF(0.75f);
  float w = BossKit::viewWidth();
  float h = BossKit::viewHeight();
  Vec3 p = motionController->outputPosition;
  // Still above the top edge, the boss gets a fixed middle height, 180 in a 600-high view. r4 is
  // overwritten after its draw, so the number of draws stays the same.
  if (p.y > BossKit::halfHeight()) r4 = 0.6f;
  // The end point lies in the upper half: in an 800 x 600 view x is within 300 of the centre and y
  // between 150 and 225.
  Vec3 end(w * r1 * 0.5f, h * r2 * 0.5f, 0.0f);
  Vec3 middle(w * r3 * 0.5f, h * r4 * 0.5f, 0.0f);
  BossKit::addPath(this, rate, true,
                   {{p, Vec3(0.0f, 100.0f, 0.0f)}, {middle, end - p}, {end, Vec3(0.0f, 100.0f, 0.0f)}});
  // One target for each side: r5 lies between -1 and 0, r6 between 0 and 1. Guns on the same side
  // share it, and a gun at x 0 counts as right.
  float r5 = random.getF(1.0f) - 1.0f;
  float r6 = random.getF(1.0f);
  for (BasicLinkIterator it(this); !it.bEnd; it.next()) {
    QovBase* child = QovBase::fromLink(it.current);
    if (!child || !child->getClass()->isDerivedFrom(&LaserGun::classRecord)) continue;
    auto* gun = static_cast<LaserGun*>(child);
    bool bRight = gun->motionController && gun->motionController->statePosition.x >= 0.0f;
    gun->setAim(w * (bRight ? r6 : r5) * 0.5f, -BossKit::halfHeight(), rate);
  }
}

void BossUfo::runCycle(const Cycle& cycle) {
  switch (state) {
    case FLY:
      flyToRandomPoint(cycle.flightRate);
      if (engine) engine->setFrequency(1.4f, 1.0);
      gotoState(AIM, 1.0 / cycle.flightRate);
      break;
    case AIM: {
      // Reset before aiming, because aimTurrets reads it to prepare the first volley.
      volleyCount = 0;
      {
        ServerScope scope;
        if (!scope.isClient) aimTurrets(1.0f);
      }
      if (engine) engine->setFrequency(1.0f, 0.25);
      gotoState(VOLLEY, 1.0);
      break;
    }
    case VOLLEY: {
      {
        ServerScope scope;
        if (!scope.isClient) fireTurrets();
      }
      // Counted after firing, so fireTurrets sees 0 for the first volley and the next aimTurrets
      // already sees the number of the volley it prepares.
      volleyCount++;
      gotoState(REAIM, cycle.volleyDelay);
      break;
    }
    case REAIM:
      if (volleyCount >= cycle.volleyLimit) {
        gotoState(FLY, 0.0);
        break;
      }
      {
        ServerScope scope;
        if (!scope.isClient) aimTurrets(3.0f);
      }
      gotoState(VOLLEY, cycle.reaimDelay);
      break;
    default: break;
  }
}

void BossUfo::aimTurrets(float) {}
void BossUfo::fireTurrets() {}

// Picks a random player on each call, so successive aims may follow different ships. When it
// returns false, out is left unchanged.
bool BossUfo::findShip(Vec3& out) {
  MyRootObject* root = MyRootObject::get();
  PlayerInfo* player = root ? root->findRandomPlayerInfo_local() : nullptr;
  PlayerObject* ship = player ? player->getShip() : nullptr;
  if (!ship) return false;
  out = ship->position;
  return true;
}

void BossUfo::aimLink(int link, const Vec3& at, float rate) {
  if (LaserGun* gun = turret(link)) gun->setAim(at.x, at.y, rate);
}

void BossUfo::fireLink(int link) {
  if (LaserGun* gun = turret(link)) gun->fire(gun->position.x, gun->position.y, gun->rotation.z);
}

Vec3 BossUfo::bottomEdge(float fraction) {
  return Vec3(BossKit::viewWidth() * fraction * 0.5f, -BossKit::halfHeight(), 0.0f);
}

void BossUfo::local_onHit(float x, float y, float z, bool killed) {
  PathEnemy::local_onHit(x, y, z, killed);
  BossKit::hitSound(lastRicochetTime, killed, "ricochet", 3, x, y, z, -0.25f, 0.25f);
}

void BossUfo::local_onDeath(QovBase* killer) {
  PathEnemy::local_onDeath(killer);
  if (QovBase* shots = BossKit::shotLayer()) shots->rpc_destroyChildren();
  QovBase* layer = BossKit::displayEffects();
  if (!layer) return;
  const Vec3& p = position;
  const float all = BossKit::TWO_PI;
  layer->appendChild(new Smoke(20, p.x, p.y, p.z, 50.0f, 500.0f, 0.0f, all, 0.25, 0.5, 5.0f, 10.0f, 0xFF60C0C0));
  layer->appendChild(new SparkFlash(20, p.x, p.y, p.z, 300.0f, 500.0f, 0.0f, all, 0xFF80FF00, 0.4, 5.0f));
  layer->appendChild(new Smoke(10, p.x, p.y, p.z, 50.0f, 200.0f, 0.0f, all, 0.3, 0.6, 3.0f, 6.0f, 0xFF80FF00));
  playSoundNamedAt("explosionBoss", p.x, p.y, p.z, 0.0f, 0.0f);
  BossKit::shake(0.12f, 2.5f);
}

void BossUfo::serializeArmed(Packet& packet) {
  // Calls Enemy's version directly and then writes the state itself. The number of links is not
  // sent, so both ends must have built the same number in the variant's constructor.
  Enemy::netReplicate(packet);
  StateBase::netSerialize(packet);
  packet.doInt(volleyCount);
  for (auto& link : links) link->netSerialize(packet);
}
