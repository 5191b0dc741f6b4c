/*
 * Applies tuning row 0 and adds a cry and a screen shake to the boss's set-up, through a construct
 * call of its own.
 */
#include "enemies/DidozidBoss1.h"

#include "enemies/BossKit.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(DidozidBoss1, DidozidBoss);

namespace {

// local_construct is not virtual, so the base class's call would run the plain set-up and skip the
// cry and shake.
class CallDidozidBoss1Construct : public FloatArgCall {
  QOV_DECLARE_CLASS(CallDidozidBoss1Construct)
public:
  using FloatArgCall::FloatArgCall;
  RuntimeClass* targetClass() override { return &DidozidBoss1::classRecord; }
  void execute() override { static_cast<DidozidBoss1*>(target)->local_construct(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallDidozidBoss1Construct, FloatArgCall);

}  // namespace

DidozidBoss1::DidozidBoss1() { tune(TUNINGS[0]); }

DidozidBoss1::~DidozidBoss1() = default;

void DidozidBoss1::construct(float x) { CallDidozidBoss1Construct(this, x).call(); }

void DidozidBoss1::local_construct(float x) {
  DidozidBoss::local_construct(x);
  BossKit::playSound("chickBossCry");
  BossKit::shake(0.025f, 2.0f);
}
