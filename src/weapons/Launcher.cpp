/*
 * Turns the owner's missile button into replicated launch calls. tick checks the ship, the button
 * and the stock, then calls launch, which ends in the virtual local_launch; a subclass overrides
 * that to supply what appears. setOwner has to come before the first serving tick, because tick
 * uses the owner directly.
 */
#include "weapons/Launcher.h"

#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Launcher, GameObject);

class LauncherSetOwnerCall : public ObjectArgCall {
  QOV_DECLARE_CLASS(LauncherSetOwnerCall)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Launcher::classRecord; }
  // Names the base version because Launcher::setOwner would send a further call instead of storing
  // the owner.
  void execute() override { static_cast<Launcher*>(target)->GameObject::setOwner(object); }
};
QOV_IMPLEMENT_HASHED_CLASS(LauncherSetOwnerCall, ObjectArgCall);

class LauncherLaunchCall : public PointArgCall {
  QOV_DECLARE_CLASS(LauncherLaunchCall)
public:
  using PointArgCall::PointArgCall;
  RuntimeClass* targetClass() override { return &Launcher::classRecord; }
  void execute() override { static_cast<Launcher*>(target)->local_launch(point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(LauncherLaunchCall, PointArgCall);

Launcher::Launcher() = default;
Launcher::~Launcher() = default;

void Launcher::tick(double time, double dt) {
  QovBase::tick(time, dt);
  ServerScope scope;
  if (scope.isClient) return;
  PlayerInfo* player = static_cast<PlayerInfo*>(getOwner());
  PlayerObject* ship = player->getShip();
  if (!ship || !ship->canFire(true) || !player->bMissilePressed || player->missiles <= 0) return;
  // The stock drops before the launch goes out: 3 becomes 2, and a stock of 0 never gets here.
  player->setMissiles(player->missiles - 1);
  launch(ship->position.x, ship->position.y, ship->position.z);
}

void Launcher::local_launch(float, float, float) {}

void Launcher::setOwner(QovBase* ownerObject) { LauncherSetOwnerCall(this, ownerObject).call(); }

void Launcher::launch(float x, float y, float z) { LauncherLaunchCall(this, Vec3(x, y, z)).call(); }
