#pragma once
// An ObjectLink that keeps a raw pointer member of its owner in step with its target, so the
// pointer reads null once the object it names is gone (received data may delete any registered
// object). `hold` sets both; the owner's onEvent hands every event to `onCleared`. Declare the
// link after the pointer it mirrors, so it is destroyed first, and clear the owner's other links
// declared before it in the owner's destructor (their clearing calls onEvent after this one is
// gone).
#include <cstdint>

#include "engine/BasicLink.h"
#include "engine/ObjectEvent.h"
#include "engine/ObjectLink.h"
#include "engine/QovBase.h"

template <class T>
class PointerLink : public ObjectLink {
public:
  PointerLink(QovBase* owner, T*& pointer) : ObjectLink(owner), pointer(pointer) {}

  // Points the member and the link at the object (null clears both).
  void hold(T* object) {
    pointer = object;
    set(object);
  }
  // Nulls the pointer when the event says this link lost its target; true when it did.
  bool onCleared(const ObjectEvent* event) {
    if (event->code != ObjectEvent::EVENT_LINK_CLEARED || event->data1 != reinterpret_cast<intptr_t>(this))
      return false;
    pointer = nullptr;
    return true;
  }
  // For the owner's destructor: every link to the owner is cleared first (received data may
  // make two objects hold each other), then the held object is destroyed, unless it is the
  // owner or one of its ancestors, whose teardown is under way or would take the owner along.
  void destroyHeld() {
    owner->linkList.clearLinks();
    QovBase* held = get();
    hold(nullptr);
    for (BasicLink* node = owner; node; node = node->parent)
      if (node == held) return;
    if (held) held->destroy();
  }

private:
  T*& pointer;
};
