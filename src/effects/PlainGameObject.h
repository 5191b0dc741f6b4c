#pragma once
// Base of the objects of play that are not enemies. A player ship reads two flags of such a
// child: bDrawFirst draws it before the ship's exhaust and parts, bShieldsOwner makes the ship
// ignore damage and skip its own collision test while the child is attached.
#include "game/GameObject.h"

class PlainGameObject : public GameObject {
  QOV_DECLARE_CLASS(PlainGameObject)
public:
  PlainGameObject();

  // The owner's ship, or null (an owner that is a player record gives its ship).
  Renderable* findOwnerShip();

  bool bDrawFirst = false;
  bool bShieldsOwner = false;
};
