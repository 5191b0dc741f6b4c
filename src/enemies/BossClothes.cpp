/*
 * Runs a boss whose defeats are counted in clothesLevel. A loss of health reaches local_onDeath,
 * which raises the level through the replicated setClothesLevel until clothesCount is reached. Its
 * local half refills the health, throws the lost piece and redresses the body. A peer that
 * receives the level as state goes through netPostReplicate instead and only redresses, so it
 * shows no flying piece and plays no sound. The tuning has to be set by a derived constructor,
 * since clothesCount starts at 0.
 */
#include "enemies/BossClothes.h"

#include "effects/ClothesPiece.h"
#include "effects/Smoke.h"
#include "enemies/BossKit.h"
#include "enemies/Egg.h"
#include "engine/Qov.h"
#include "frontend/remapClamped.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BossClothes, DidozidBoss);

namespace {

class CallBossClothesConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallBossClothesConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &BossClothes::classRecord; }
  void execute() override { static_cast<BossClothes*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBossClothesConstruct, WeaponsCall);

class CallBossClothesSetLevel : public IntArgCall {
  QOV_DECLARE_CLASS(CallBossClothesSetLevel)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &BossClothes::classRecord; }
  int32_t lowest() override { return 0; }
  // Keeps the level inside LOST_PIECES, which has one row for each level from 1 to MAX_LEVEL.
  int32_t highest() override { return BossClothes::MAX_LEVEL; }
  void execute() override { static_cast<BossClothes*>(target)->local_setClothesLevel(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallBossClothesSetLevel, IntArgCall);

// The piece that flies off at level L (row L - 1) and the part it leaves.
struct LostPiece {
  const char* skin;
  Renderable BossClothes::*part;
  Renderable DidozidBoss::*bodyPart;
};
// Each row sets just one of the two member pointers, and throwPiece uses bodyPart when part is
// null. The row order has to agree with the thresholds in updateClothes: row 2 is the scarf, which
// is hidden from level 3.
constexpr LostPiece LOST_PIECES[BossClothes::MAX_LEVEL] = {
    {"bossClothesGloves_0:1", nullptr, &DidozidBoss::wing2},
    {"bossClothesGloves_0:1", nullptr, &DidozidBoss::wing1},
    {"bossClothesScarf_0:0", &BossClothes::scarf, nullptr},
    {"bossClothesBoots_0:0", nullptr, &DidozidBoss::foot2},
    {"bossClothesBoots_0:0", nullptr, &DidozidBoss::foot1},
    {"bossClothesCap_0:0", &BossClothes::cap, nullptr},
    {"bossClothesPants_0:0", &BossClothes::pants, nullptr},
    {"bossClothesCoat_0:0", &BossClothes::coat, nullptr},
    {"bossClothesShirt_0:0", &BossClothes::shirt, nullptr},
    {"bossClothesUnderwear_0:0", &BossClothes::underwear, nullptr},
    {"bossClothesUndershirt_0:0", &BossClothes::undershirt, nullptr},
};

// Worn skins of the clothes, in the order of BossClothes::clothes.
constexpr const char* CLOTHES_SKINS[7] = {"bossClothesUndershirt:0", "bossClothesUnderwear:0", "bossClothesShirt:0",
                                          "bossClothesPants:0",      "bossClothesCoat:0",      "bossClothesCap:0",
                                          "bossClothesScarf:0"};

Skin* skinNamed(const char* name) { return static_cast<Skin*>(qov->resourceManager->find(name)); }

void setFootSkin(Renderable& foot, const char* name) {
  Skin* skin = skinNamed(name);
  // updateClothes runs at every level change, so a foot that keeps its skin is left alone.
  if (foot.pSkin == skin) return;
  foot.setSkin(skin);
  foot.updateVisual();
}

}  // namespace

const BossClothes::Tuning BossClothes::TUNINGS[3] = {
    {75000, 7, 2000, 4.0, 5.0, 100.0f, 100.0f, 200.0f},
    {300000, 9, 2500, 3.0, 4.0, 150.0f, 100.0f, 250.0f},
    {600000, 11, 3000, 2.0, 3.0, 200.0f, 100.0f, 300.0f},
};

BossClothes::BossClothes() {
  body.setSkin(skinNamed("bossClothesNaked:0"));
  resistantMask = 2;
  weakMask = 20;
  for (auto [slot, count] : {std::pair{0, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 5}, {10, 10}}) setLoot(slot, 1.0f, count);
  // CLOTHES_SKINS and clothes are matched by index, so a change of order in one must be made in
  // the other.
  for (int i = 0; i < 7; i++) {
    clothes[i]->bEventsOff = true;
    clothes[i]->setSkin(skinNamed(CLOTHES_SKINS[i]));
  }
  // clothesLevel is still 0 here, so this puts on the full outfit.
  updateClothes();
}

BossClothes::~BossClothes() = default;

void BossClothes::tune(const Tuning& t) {
  points = t.points;
  clothesCount = t.clothesCount;
  healthPerLevel = t.healthPerLevel;
  shotIntervalMin = t.shotIntervalMin;
  shotIntervalMax = t.shotIntervalMax;
  pathSpeed = t.pathSpeed;
  eggSpeedMin = t.eggSpeedMin;
  eggSpeedMax = t.eggSpeedMax;
}

void BossClothes::construct() { CallBossClothesConstruct(this).call(); }
void BossClothes::setClothesLevel(int32_t level) { CallBossClothesSetLevel(this, level).call(); }

void BossClothes::local_construct() {
  DidozidBoss::local_construct(0.0f);
  // Replaces the health set by the base construction with that of level 0, which is 1000 for any
  // tuning.
  setClothesLevel(0);
}

void BossClothes::local_setClothesLevel(int32_t level) {
  clothesLevel = level;
  // With tuning row 0, level 1 has 3000 health and level 7 has 15000.
  setHealth(healthForLevel(level));
  // Level 0 is the start and loses nothing; its row index would be -1.
  if (level >= 1 && level <= MAX_LEVEL) throwPiece(level);
  updateClothes();
}

void BossClothes::throwPiece(int32_t level) {
  QovBase* layer = BossKit::displayEffects();
  if (!layer) return;
  const LostPiece& piece = LOST_PIECES[level - 1];
  Renderable& part = piece.part ? this->*piece.part : this->*piece.bodyPart;
  Vec3 p;
  // The part's own origin in world coordinates, so the piece starts from where it was worn.
  part.local2world(p, Vec3());
  layer->appendChild(new ClothesPiece(skinNamed(piece.skin), p.x, p.y, p.z));
  layer->appendChild(new Smoke(5, p.x, p.y, p.z, 10.0f, 50.0f, 0.0f, BossKit::TWO_PI, 1.0, 2.0, 2.0f, 5.0f, 0xFFFFFFFF));
  // The offset climbs from about -0.2 at level 1 to 0.25 at level 11, so later losses sound
  // higher.
  float q = remapClamped(-0.25f, 0.25f, 0.0f, 11.0f, static_cast<float>(level));
  playSoundNamedAt("loseClothing", position.x, position.y, position.z, q, q + 0.05f);
}

void BossClothes::updateClothes() {
  int32_t L = clothesLevel;
  setWingFrame(wing2, L < 1 ? "bossClothesGloves:0" : "didozidBossWing:0");
  setWingFrame(wing1, L < 2 ? "bossClothesGloves:0" : "didozidBossWing:0");
  scarf.bHidden = L >= 3;
  setFootSkin(foot2, L < 4 ? "bossClothesBoots:0" : "didozidBoss:1");
  setFootSkin(foot1, L < 5 ? "bossClothesBoots:0" : "didozidBoss:1");
  cap.bHidden = L >= 6;
  pants.bHidden = L >= 7;
  coat.bHidden = L >= 8;
  // The shirt shows at level 8 only: the coat covers it before that, and at level 9 it is lost.
  shirt.bHidden = L != 8;
  // Comes into view when the pants go at level 7 and is lost at level 10.
  underwear.bHidden = L < 7 || L > 9;
  // Reads the flags set just above, so it must come after them. It is shown at levels 9 and 10.
  undershirt.bHidden = !(shirt.bHidden && coat.bHidden && L <= 10);
}

void BossClothes::render() {
  DidozidBoss::render();
  // Array order is back to front, so the coat covers the shirt and the scarf is drawn last.
  for (Renderable* piece : clothes)
    if (!piece->bHidden) piece->render();
}

void BossClothes::updateVisual() {
  DidozidBoss::updateVisual();
  for (Renderable* piece : clothes) {
    // Ties each piece to the body's transform, which the base call above has to bring up to date
    // first.
    piece->setPostXform(&xform);
    piece->updateVisual();
  }
}

void BossClothes::netPostReplicate() {
  Enemy::netPostReplicate();
  updateClothes();
}

void BossClothes::local_onDeath(QovBase* killer) {
  // With clothesCount 7, the losses at levels 0 to 6 each take a piece and skip the base death;
  // the one at level 7 is final. That makes eight rounds of health, 64000 in all.
  if (clothesLevel >= clothesCount)
    DidozidBoss::local_onDeath(killer);
  else
    setClothesLevel(clothesLevel + 1);
}

void BossClothes::local_attack(float x, float y, float z, int32_t) {
  NetRole* role = QovNetwork::getActiveRole();
  for (int i = 0; i < EGGS_PER_RING; i++) {
    float heading = role->netRandom.getF(BossKit::TWO_PI);
    // Tuning row 0 gives speeds from 100 to 200.
    float speed = eggSpeedMin + role->netRandom.getF(eggSpeedMax - eggSpeedMin);
    auto* egg = new Egg();
    // Registered before construct, so the egg is known to the role when its replicated calls
    // start.
    role->registerObject(egg, 0);
    egg->construct(x, y, z, heading, speed, false, true);
    BossKit::place(egg, BossKit::shotLayer());
  }
  // One sound for the whole ring, not one per egg.
  playSoundNamedAt("eggDrop", x, y, z, -0.25f, 0.25f);
}

void BossClothes::netReplicate(Packet& packet) {
  DidozidBoss::netReplicate(packet);
  doIntInRange(packet, clothesLevel, 0, MAX_LEVEL, "clothes level out of range");
}
