#pragma once
// An entry of the game controller's circle lists: a weak link to one CollisionCircle. The
// entry outlives its circle with an empty link; the controller prunes such entries.
#include "engine/ObjectLink.h"
#include "engine/QovBase.h"
#include "game/CollisionCircle.h"

class CollisionCircleRef : public QovBase {
public:
  explicit CollisionCircleRef(CollisionCircle* circle);
  ~CollisionCircleRef() override;

  CollisionCircle* get() const { return circle.getAs<CollisionCircle>(); }

  ObjectLink circle{this};
};
