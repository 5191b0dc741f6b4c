/*
 * Fires through emitters that stay attached as children instead of releasing new projectiles.
 * Weapon::tick() reports the press before the first fire(), so the call that switches the emitters
 * on is sent ahead of their first strike. Since fire() sends no fire call, local_fire() plays no
 * part in a shot here.
 */
#include "weapons/WeaponChained.h"

#include "weapons/BulletChained.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponChained, Weapon);

class WeaponChainedPressCall : public WeaponsCall {
  QOV_DECLARE_CLASS(WeaponChainedPressCall)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &WeaponChained::classRecord; }
  void execute() override { static_cast<WeaponChained*>(target)->local_onTriggerPressed(); }
};
QOV_IMPLEMENT_HASHED_CLASS(WeaponChainedPressCall, WeaponsCall);

class WeaponChainedReleaseCall : public WeaponsCall {
  QOV_DECLARE_CLASS(WeaponChainedReleaseCall)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &WeaponChained::classRecord; }
  void execute() override { static_cast<WeaponChained*>(target)->local_onTriggerReleased(); }
};
QOV_IMPLEMENT_HASHED_CLASS(WeaponChainedReleaseCall, WeaponsCall);

WeaponChained::WeaponChained() = default;
WeaponChained::~WeaponChained() = default;

void WeaponChained::fire() {
  // Hidden emitters and children of other classes are passed over; the recoil follows even if
  // nothing struck.
  forEachChild<BulletChained>([](BulletChained* emitter) { emitter->strike(); });
  recoil(-8.0f, 4.0f);
}

void WeaponChained::onTriggerPressed() { WeaponChainedPressCall(this).call(); }
void WeaponChained::onTriggerReleased() { WeaponChainedReleaseCall(this).call(); }

void WeaponChained::local_onTriggerPressed() {
  // Reaches the emitters present now; one added while the trigger is held is not switched on by
  // this press.
  forEachChild<BulletChained>([](BulletChained* emitter) { emitter->setFiring(true); });
}

void WeaponChained::local_onTriggerReleased() {
  forEachChild<BulletChained>([](BulletChained* emitter) { emitter->setFiring(false); });
}
