/*
 * Gives the ship behind an owner, testing that the owner is a player record before casting to one.
 */
#include "effects/PlainGameObject.h"

#include "game/PlayerInfo.h"

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(PlainGameObject, GameObject);

PlainGameObject::PlainGameObject() = default;

Renderable* PlainGameObject::findOwnerShip() {
  QovBase* o = owner.get();
  if (!o || !o->getClass()->isDerivedFrom(&PlayerInfo::classRecord)) return nullptr;
  return static_cast<PlayerInfo*>(o)->ship.getAs<Renderable>();
}
