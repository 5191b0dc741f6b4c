/*
 * Keeps a group topped up from its cargo: on the authority, each tick releases stored enemies
 * until the child count reaches the limit or nothing more comes out. construct() sets that limit
 * and creates the holder, so it has to run before addCargo() can fill it. TimedEmitter's static
 * helpers do the cargo handling.
 */
#include "enemies/EnemyGroupLeader.h"

#include "enemies/TimedEmitter.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(EnemyGroupLeader, PathEnemy);

namespace {

class CallGroupLeaderConstruct : public IntArgCall {
  QOV_DECLARE_CLASS(CallGroupLeaderConstruct)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &EnemyGroupLeader::classRecord; }
  void execute() override { static_cast<EnemyGroupLeader*>(target)->local_construct(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallGroupLeaderConstruct, IntArgCall);

class CallGroupLeaderAddCargo : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallGroupLeaderAddCargo)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &EnemyGroupLeader::classRecord; }
  // Names Enemy as the class for the cargo argument.
  RuntimeClass* argClass() override { return &Enemy::classRecord; }
  void execute() override {
    auto* leader = static_cast<EnemyGroupLeader*>(target);
    TimedEmitter::addCargoTo(leader->cargo, object);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(CallGroupLeaderAddCargo, ObjectArgCall);

}  // namespace

EnemyGroupLeader::EnemyGroupLeader() { bGiveOrderBonus = false; }

EnemyGroupLeader::~EnemyGroupLeader() { cargoLink.destroyHeld(); }

bool EnemyGroupLeader::onEvent(ObjectEvent* event) { return cargoLink.onCleared(event) || PathEnemy::onEvent(event); }

void EnemyGroupLeader::construct(int32_t followers) { CallGroupLeaderConstruct(this, followers).call(); }
void EnemyGroupLeader::addCargo(QovBase* object) { CallGroupLeaderAddCargo(this, object).call(); }

void EnemyGroupLeader::local_construct(int32_t followers) {
  // PathEnemy's setup runs before the limit and the cargo holder are set.
  PathEnemy::local_construct();
  maxFollowers = followers;
  cargoLink.hold(TimedEmitter::createCargoHolder());
}

bool EnemyGroupLeader::isEmpty() { return TimedEmitter::isCarrierEmpty(this, cargo); }

void EnemyGroupLeader::tick(double time, double dt) {
  {
    ServerScope scope;
    // The count is tested first, so nothing is released from a full group. With a limit of 3 and
    // one child left, two releases refill it within this tick, before the base tick runs.
    if (!scope.isClient)
      while (static_cast<int32_t>(countChildren()) < maxFollowers && TimedEmitter::releaseNext(this, cargo)) {}
  }
  PathEnemy::tick(time, dt);
}

void EnemyGroupLeader::netReplicate(Packet& packet) {
  Enemy::netReplicate(packet);
  TimedEmitter::serializeCargo(packet, cargoLink);
}
