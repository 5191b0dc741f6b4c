/*
 * Sets the link on construction and empties it on destruction.
 */
#include "game/CollisionCircleRef.h"

#include "game/CollisionCircle.h"

CollisionCircleRef::CollisionCircleRef(CollisionCircle* c) { circle.set(c); }

CollisionCircleRef::~CollisionCircleRef() { circle.set(nullptr); }
