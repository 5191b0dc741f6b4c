/*
 * Runs a boss bolt on the static helpers of BulletZigZag, adding just a sprite and a call class of
 * its own. The bolt is a sibling of the zigzag shot, not a subclass, so it keeps its own speed
 * field and passes it to each helper. Set-up and serialising take that field by reference because
 * they write to it.
 */
#include "weapons/BulletPurpleBolt.h"

#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "weapons/BulletZigZag.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletPurpleBolt, Bullet);

namespace {

class BulletPurpleBoltConstructCall : public BulletZigZagConstructCall {
  QOV_DECLARE_CLASS(BulletPurpleBoltConstructCall)
public:
  using BulletZigZagConstructCall::BulletZigZagConstructCall;
  RuntimeClass* targetClass() override { return &BulletPurpleBolt::classRecord; }
  // The inherited execute casts the target to BulletZigZag, which this bolt does not derive from,
  // so both the target class and the cast are replaced here.
  void execute() override {
    static_cast<BulletPurpleBolt*>(target)->local_construct(point.x, point.y, point.z, angle, speed);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletPurpleBoltConstructCall, BulletZigZagConstructCall);

}  // namespace

BulletPurpleBolt::BulletPurpleBolt() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletPurpleBolt:0")));
}

BulletPurpleBolt::~BulletPurpleBolt() = default;

void BulletPurpleBolt::construct(float x, float y, float z, float angle, float newSpeed) {
  BulletPurpleBoltConstructCall(this, Vec3(x, y, z), angle, newSpeed).call();
}

void BulletPurpleBolt::local_construct(float x, float y, float z, float angle, float newSpeed) {
  BulletZigZag::launch(this, speed, x, y, z, angle, newSpeed);
}

void BulletPurpleBolt::tick(double, double dt) { BulletZigZag::fly(this, speed, dt); }

void BulletPurpleBolt::netReplicate(Packet& packet) { BulletZigZag::serialize(this, packet, speed); }
