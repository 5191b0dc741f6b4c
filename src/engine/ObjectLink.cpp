/*
 * Keeps target and the target's list of links in step; the destructor detaches through set as
 * well, so the owner must still accept events then.
 */
#include "engine/ObjectLink.h"

#include "engine/Qov.h"
#include "engine/QovBase.h"

ObjectLink::ObjectLink(QovBase* owner) : owner(owner) {}

ObjectLink::~ObjectLink() { set(nullptr); }

void ObjectLink::set(QovBase* newTarget) {
  bool wasAttached = target != nullptr;
  if (target) target->linkList.removeChild(this);
  target = newTarget;
  if (newTarget) {
    newTarget->linkList.appendChild(this);
    return;
  }
  // Reached only when clearing: a link that was already empty, or has no owner, reports nothing.
  if (!wasAttached || !owner) return;
  ObjectEvent event;
  event.code = ObjectEvent::EVENT_LINK_CLEARED;
  event.target = owner;
  event.dispatcher = qov ? qov->pointerDispatcher : nullptr;
  event.data1 = reinterpret_cast<intptr_t>(this);
  owner->sendEvent(&event);
}
