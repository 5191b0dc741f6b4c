/*
 * Lays a mine that waits out its fuse and then strikes the whole field. construct and detonate
 * send calls whose execute runs local_construct and local_detonate. The fuse burns where the scope
 * is not a client, so clients learn of its end through the detonate call. blast is static and
 * takes its source as an argument, so another kind of ordnance can share it.
 */
#include "weapons/SuperMine.h"

#include <cmath>

#include "audio/Sound.h"
#include "effects/BigFlare.h"
#include "effects/EffectDetail.h"
#include "effects/Explosion.h"
#include "effects/ShockRing.h"
#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "net/ClientScope.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(SuperMine, GameObject);

class SuperMineConstructCall : public OwnerPointCall {
  QOV_DECLARE_CLASS(SuperMineConstructCall)
public:
  using OwnerPointCall::OwnerPointCall;
  RuntimeClass* targetClass() override { return &SuperMine::classRecord; }
  void execute() override { static_cast<SuperMine*>(target)->local_construct(owner, point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(SuperMineConstructCall, OwnerPointCall);

class SuperMineDetonateCall : public WeaponsCall {
  QOV_DECLARE_CLASS(SuperMineDetonateCall)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &SuperMine::classRecord; }
  void execute() override { static_cast<SuperMine*>(target)->local_detonate(); }
};
QOV_IMPLEMENT_HASHED_CLASS(SuperMineDetonateCall, WeaponsCall);

SuperMine::SuperMine() = default;
SuperMine::~SuperMine() = default;

void SuperMine::construct(QovBase* ownerObject, float x, float y, float z) {
  SuperMineConstructCall(this, ownerObject, Vec3(x, y, z)).call();
}

void SuperMine::local_construct(QovBase* ownerObject, float x, float y, float z) {
  GameObject::setOwner(ownerObject);
  setPosition(x, y, z);
  // A mine counts as a missile used. The count comes before the server return, so it does not
  // depend on the side.
  PlayField::count(&CareerStats::missilesUsed, 1);
  ClientScope scope;
  if (scope.isServer) return;
  // The flare hangs on the mine itself, not on the effects layer.
  if (EffectDetail::isHigh()) appendChild(new BigFlare(x, y, z, 6.0));
  playSoundAt(static_cast<Sound*>(qov->resourceManager->find("superMine")), x, y, z, 0.0f, 0.0f);
}

void SuperMine::tick(double time, double dt) {
  {
    ServerScope scope;
    if (!scope.isClient) {
      fuse -= dt;
      if (fuse <= 0.0) {
        // Sent before bDead is set, while the mine is still there as the target of the call. With
        // ticks of 0.25 the fuse reaches 0 on the fourth.
        detonate();
        bDead = 1;
      }
    }
  }
  QovBase::tick(time, dt);
}

void SuperMine::detonate() { SuperMineDetonateCall(this).call(); }

void SuperMine::local_detonate() { blast(this, 0xff00c0ff, false); }

void SuperMine::blast(GameObject* source, uint32_t ringColour, bool bExplosion) {
  GameController* gc = PlayField::controller();
  if (!gc) return;
  // A copy, so the damage, effects and sound share one point whatever the calls below do to the
  // source.
  const Vec3 at = source->position;
  gc->damageAllTargets(source, BLAST_DAMAGE, 0, at);
  if (gc->layerEnemyShots) gc->layerEnemyShots->rpc_destroyChildren();
  ClientScope scope;
  // Damage and shot removal stand above this return because a server needs them too; what follows
  // is only seen or heard.
  if (scope.isServer) return;
  if (EffectDetail::isHigh()) PlayField::addEffect(new ShockRing(at.x, at.y, at.z, ringColour, 800.0f, 0.25, 1.25));
  if (bExplosion) {
    // Detail level 0 lowers the count from 40 to 10, whereas the ring above is left out altogether
    // when isHigh is false.
    int count = EffectDetail::level() != 0 ? 40 : 10;
    PlayField::addEffect(new Explosion(count, at.x, at.y, at.z, 50.0f, 500.0f, 0.0f, 6.2831855f, 1.0, 1.5, 4.0f,
                                       10.0f, 0xffffffff));
  }
  gc->shakeScreen(0.15f, 0.75f);
  playSoundAt(static_cast<Sound*>(qov->resourceManager->find("explosionMissile")), at.x, at.y, at.z, 0.0f, 0.25f);
}
