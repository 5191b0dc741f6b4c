#pragma once
// Turns each frame's input into events on engine objects: finds the object under the pointer,
// keeps the hovered object (changed by presses of mouse button 0) and sends it hover, click,
// move, drag and key events through the event slots of QovBase. Not part of the object tree.
#include "engine/ObjectLink.h"
#include "engine/QovBase.h"
#include "engine/Vec3.h"

class PointerDispatcher : public QovBase {
public:
  PointerDispatcher();
  ~PointerDispatcher() override;

  // Once per ticked frame, after the root's frame tick; ends with no active network role.
  using QovBase::tick;
  void tick(QovBase* root);
  // Changes the hovered object with a leave event to the old one and an enter event to the new.
  void setHover(QovBase* object);
  // Sends one event to the target (or, with none, to the dispatcher itself).
  void deliver(int code, QovBase* target);

  Vec3 pressPosition;
  ObjectLink hovered{this};
  ObjectLink underPointer{this};

private:
  // The parent's dispatchEventDown, the target's onEvent, the parent's dispatchEventUp.
  void send(ObjectEvent& event);
  static bool hasEventsOff(QovBase* object);
};
