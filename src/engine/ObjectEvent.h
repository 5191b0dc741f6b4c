#pragma once
// The event record passed by pointer to the event handlers of QovBase.
#include <cstdint>

class QovBase;
class PointerDispatcher;

struct ObjectEvent {
  enum {
    EVENT_LINK_CLEARED = 0,  // an ObjectLink owned by the target lost its target; data1 = the link
    EVENT_HOVER_LEAVE = 2,   // data2 = the new hovered object (or null)
    EVENT_HOVER_ENTER = 3,
    EVENT_CLICK = 4,
    EVENT_DRAG = 5,
    EVENT_KEY = 6,
    EVENT_MOVE = 7
  };

  int32_t code = 0;
  QovBase* sender = nullptr;
  QovBase* target = nullptr;
  PointerDispatcher* dispatcher = nullptr;
  intptr_t data1 = 0;  // data words are pointer-sized: they may carry an object or link
  intptr_t data2 = 0;
};
