#pragma once
// Sends pointer and key events to the objects under the pointer.
// Stand-in: keeps the links but finds and sends nothing yet; the real dispatcher replaces it.
#include "engine/ObjectLink.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class Context;

class PointerDispatcher : public QovBase {
  QOV_DECLARE_CLASS(PointerDispatcher)
public:
  PointerDispatcher();
  ~PointerDispatcher() override;

  // Once per ticked frame, after the root context's tick.
  using QovBase::tick;
  void tick(Context* root);

  ObjectLink target{this};
  ObjectLink hovered{this};
  ObjectLink underPointer{this};
  Vec3 pressPosition;
};
