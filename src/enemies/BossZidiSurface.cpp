/*
 * Turns one boss into a row of five health bars. A death below the last crack level becomes a
 * replicated level change that refills the health and drops loot; only the death at the last level
 * reaches the base class and brings in the BossZidi. Construction puts the shell above the view,
 * gives it a mover down to the top edge and attaches the guns. Objects created here are registered
 * with the active network role before they are set up, and pickups take their places from that
 * role's random generator.
 */
#include "enemies/BossZidiSurface.h"

#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "enemies/BossKit.h"
#include "enemies/BossZidi.h"
#include "enemies/EnemyGroupLeader.h"
#include "enemies/MotionController.h"
#include "enemies/MoverLine.h"
#include "enemies/ZidiRaygun.h"
#include "engine/Qov.h"
#include "game/Formations.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "weapons/CollectibleGift.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BossZidiSurface, PathEnemy);

// One pointer serves all shells, so a replacement stays in force until it is put back.
void (*BossZidiSurface::releaseGroup)(int32_t, int32_t) = &BossZidiSurface::releaseGroupDefault;

namespace {

class CallZidiSurfaceConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallZidiSurfaceConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &BossZidiSurface::classRecord; }
  void execute() override { static_cast<BossZidiSurface*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallZidiSurfaceConstruct, WeaponsCall);

class CallZidiSurfaceSetCrackLevel : public IntArgCall {
  QOV_DECLARE_CLASS(CallZidiSurfaceSetCrackLevel)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &BossZidiSurface::classRecord; }
  // These bounds and the check in netReplicate both follow LAST_LEVEL, so they move together when
  // the constant changes.
  int32_t lowest() override { return 0; }
  int32_t highest() override { return BossZidiSurface::LAST_LEVEL; }
  void execute() override { static_cast<BossZidiSurface*>(target)->local_setCrackLevel(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallZidiSurfaceSetCrackLevel, IntArgCall);

NetRandom& shared() { return QovNetwork::getActiveRole()->netRandom; }

}  // namespace

BossZidiSurface::BossZidiSurface() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("zidiSurface:0")));
  points = 1000000;
  bCountsAsSpawned = true;  // PathEnemy clears it; the shell is a counted kill
  bRemoveWhenEmpty = false;
  setLoot(5, 1.0f, 30);
}

BossZidiSurface::~BossZidiSurface() = default;

void BossZidiSurface::construct() { CallZidiSurfaceConstruct(this).call(); }
void BossZidiSurface::setCrackLevel(int32_t level) { CallZidiSurfaceSetCrackLevel(this, level).call(); }

void BossZidiSurface::local_construct() {
  PathEnemy::local_construct();
  float hh = BossKit::halfHeight();
  float skinHeight = pSkin ? pSkin->height : 0.0f;
  // With a half height of 300 and a skin 200 high the shell starts at y = 600 and the mover brings
  // it down to 300. A missing skin counts as height 0, which starts it at its target.
  motionController->setState(Vec3(0.0f, hh + 1.5f * skinHeight, 0.0f), 0.0f, 0.0f);
  auto* line = new MoverLine();
  QovNetwork::getActiveRole()->registerObject(line, 0);
  line->setTarget(0.1f, true, Vec3(0.0f, hh, 0.0f));
  line->rpc_netPostReplicate();
  line->rpc_netPostSpawn();
  motionController->rpc_addChild(line);
  // Level 0 only fills the health for the first stage, because local_setCrackLevel returns before
  // the drops.
  setCrackLevel(0);
  BossKit::addCircle(this, Vec3(), 750.0f);
  float w = BossKit::viewWidth();
  for (const auto& band : BANDS) {
    auto* gun = new ZidiRaygun();
    QovNetwork::getActiveRole()->registerObject(gun, 0);
    // On a view 1000 wide the first gun gets the band from -450 to -250.
    gun->construct(band[0] * w, band[1] * w);
    gun->rpc_netPostReplicate();
    gun->rpc_netPostSpawn();
    attachFollower(gun);
  }
}

void BossZidiSurface::releaseGroupDefault(int32_t count, int32_t onScreen) {
  GameController* gc = BossKit::game();
  if (!gc) return;
  EnemySpawner spawner(BossKit::viewWidth(), BossKit::viewHeight());
  Formations formations(gc, spawner);
  EnemyGroupLeader* leader = formations.spawnDidozidGroup(count, onScreen);
  if (leader && gc->layerEnemies) gc->layerEnemies->rpc_addChild(leader);
}

void BossZidiSurface::local_setCrackLevel(int32_t level) {
  crackLevel = level;
  setHealth(STAGE_HEALTH);
  if (level <= 0) return;
  // Crack 1 passes 2 and 1, crack 4 passes 8 and 4, so later cracks release larger groups.
  releaseGroup(2 * level, level);
  dropPickups(2, true);
  dropPickups(2, false);
  playSoundNamedAt("eggShellCrack", position.x, position.y, position.z, -0.5f, -0.5f);
}

void BossZidiSurface::dropPickups(int count, bool bGifts) {
  float w = BossKit::viewWidth();
  float h = BossKit::viewHeight();
  for (int i = 0; i < count; i++) {
    QovBase* pickup = bGifts ? static_cast<QovBase*>(new CollectibleGift()) : new CollectiblePowerup();
    QovNetwork::getActiveRole()->registerObject(pickup, 0);
    // The origin is the view's centre, so u and v count in half views: u starts at 1.05, just
    // above the top edge, and v stays within 0.9 of the half width. On a view 600 high the lowest
    // start is y = 315. Reordering the draws changes what each pickup gets.
    float u = shared().getF(0.25f) + 1.05f;
    float v = shared().getF(1.8f) - 0.9f;
    if (bGifts) {
      auto type = static_cast<int32_t>(shared().getI(7));
      static_cast<CollectibleGift*>(pickup)->spawn(type, w * v * 0.5f, h * u * 0.5f, 0.0f);
    } else {
      static_cast<CollectiblePowerup*>(pickup)->spawn(w * v * 0.5f, h * u * 0.5f, 0.0f);
    }
    BossKit::place(pickup, BossKit::pickupLayer());
  }
}

void BossZidiSurface::local_onHit(float x, float y, float z, bool killed) {
  PathEnemy::local_onHit(x, y, z, killed);
  BossKit::hitSound(lastCrackSoundTime, killed, "zidiCrack", 4, x, y, z, -0.25f, 0.25f);
}

void BossZidiSurface::local_onDeath(QovBase* killer) {
  // Deaths at levels 0 to 3 move to levels 1 to 4 and return before the base handler, so the shell
  // lives on with fresh health. The fifth death, at level 4, falls through to the burst.
  if (crackLevel < LAST_LEVEL) {
    setCrackLevel(crackLevel + 1);
    return;
  }
  dropPickups(4, false);
  auto* zidi = new BossZidi();
  QovNetwork::getActiveRole()->registerObject(zidi, 0);
  zidi->construct();
  BossKit::place(zidi, BossKit::enemyLayer());
  PathEnemy::local_onDeath(killer);
  burst();
}

void BossZidiSurface::burst() {
  QovBase* layer = BossKit::displayEffects();
  // Without a display effects layer the sound and the shake are skipped along with the particles.
  if (!layer) return;
  float w = BossKit::viewWidth();
  const Vec3 offsets[3] = {Vec3(-0.3f * w, 0.0f, 0.0f), Vec3(0.0f, -20.0f, 0.0f), Vec3(0.3f * w, 0.0f, 0.0f)};
  const float down = 3.0f * BossKit::PI / 2.0f;
  for (const Vec3& offset : offsets) {
    Vec3 p = position + offset;
    layer->appendChild(new Smoke(20, p.x, p.y, p.z, 200.0f, 800.0f, down, BossKit::PI, 0.25, 0.5, 5.0f, 10.0f, 0xFFFF8000));
    layer->appendChild(new SparkFlash(20, p.x, p.y, p.z, 400.0f, 1200.0f, down, BossKit::PI, 0xFFFFAD00, 0.4, 10.0f));
  }
  playSoundNamedAt("explosionBoss", position.x, position.y, position.z, 0.0f, 0.0f);
  BossKit::shake(0.12f, 2.5f);
}

void BossZidiSurface::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  // Reading fills only the field, so a receiving peer learns the level without the health refill,
  // drops or sound of local_setCrackLevel.
  doIntInRange(packet, crackLevel, 0, LAST_LEVEL, "crack level out of range");
}
