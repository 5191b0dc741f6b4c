/*
 * Ties an object's life to the tree and the engine: construction enters it in the live list,
 * destruction takes down its children, list entry, incoming links and parent link in that order.
 * Ticks and rendering run from parent to children, while pointer hits are sought from the last
 * child back and before the parent. An event descends through the ancestors, reaches the object,
 * then climbs again until some handler returns true.
 */
#include "engine/QovBase.h"

#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/RuntimeClassManager.h"

QOV_IMPLEMENT_CREATABLE_CLASS(QovBase, BasicLink, "QovBase");

QovBase::NetHooks QovBase::netHooks;

namespace {

bool hasActiveRole() { return QovBase::netHooks.hasActiveRole && QovBase::netHooks.hasActiveRole(); }

// The record of "Context", found once by name (its class lives in another file).
RuntimeClass* contextClass() {
  static RuntimeClass* found = nullptr;
  // A failed search is not cached and runs again on the next call.
  if (!found)
    for (RuntimeClass* c = RuntimeClassManager::getInstance()->classList; c; c = c->nextClass)
      if (c->name == "Context") found = c;
  return found;
}

}  // namespace

QovBase::QovBase() {
  // Objects made without an engine stay off the list, which is why the destructor tests the
  // entry's parent.
  if (qov) qov->objectList.appendChild(&objectListEntry);
}

QovBase::~QovBase() {
  if (objectUID >= 1 && hasActiveRole())
    QOV_ERROR(stringFormat("Deletion of registered object %d is not allowed (use NETDELETE instead).",
                           objectUID).c_str());
  QovBase::destroyChildren();
  if (objectListEntry.parent) objectListEntry.parent->removeChild(&objectListEntry);
  linkList.clearLinks();
  if (parent) parent->removeChild(this);
}

void QovBase::destroy() {
  if (isValidUID() && hasActiveRole() && netHooks.netDelete) {
    netHooks.netDelete(this);  // every side, this one included, unregisters and deletes it
    return;
  }
  delete this;
}

void QovBase::tick(double time, double dt) {
  StateBase::tick(time, dt);
  for (BasicLinkIterator it(this, BasicLinkIterator::ITER_DESTROY_DEAD); !it.bEnd; it.next())
    if (QovBase* child = fromLink(it.current)) child->tick(time, dt);
}

void QovBase::render() {
  for (BasicLinkIterator it(this, BasicLinkIterator::ITER_DESTROY_DEAD); !it.bEnd; it.next())
    if (QovBase* child = fromLink(it.current)) child->render();
}

// n counts the hits still to skip and is shared by the whole recursion: with n = 1 the first hit
// lowers it to 0, the second to -1 and is returned.
QovBase* QovBase::findUnderPointer(int& n) {
  if (bEventsOff) return nullptr;
  for (BasicLinkIterator it(this, BasicLinkIterator::ITER_BACKWARDS); !it.bEnd; it.next()) {
    QovBase* child = fromLink(it.current);
    if (QovBase* hit = child ? child->findUnderPointer(n) : nullptr) return hit;
  }
  if (isUnderPointer() && --n < 0) return this;
  return nullptr;
}

bool QovBase::isUnderPointer() { return false; }

bool QovBase::dispatchEventDown(ObjectEvent* event) {
  // True ends the whole delivery: sendEvent takes it as handled, so neither the object nor the
  // upward pass sees the event.
  if (bEventsOff) return true;
  QovBase* up = fromLink(parent);
  if (up && up->dispatchEventDown(event)) return true;
  return onEventDown(event);
}

bool QovBase::dispatchEventUp(ObjectEvent* event) {
  // False, yet the climb still ends here, because the ancestors are reached only through this
  // call.
  if (bEventsOff) return false;
  if (onEventUp(event)) return true;
  QovBase* up = fromLink(parent);
  return up ? up->dispatchEventUp(event) : false;
}

bool QovBase::onEventDown(ObjectEvent* event) {
  return eventDelegate ? eventDelegate->onEventDown(event) : false;
}

bool QovBase::onEvent(ObjectEvent* event) {
  return eventDelegate ? eventDelegate->onEvent(event) : false;
}

bool QovBase::onEventUp(ObjectEvent* event) {
  return eventDelegate ? eventDelegate->onEventUp(event) : false;
}

void QovBase::sendEvent(ObjectEvent* event) {
  QovBase* up = fromLink(parent);
  if (up && up->dispatchEventDown(event)) return;
  if (onEvent(event)) return;
  if (up) up->dispatchEventUp(event);
}

void QovBase::onQOVmodeChange(int oldMode, int newMode) {}

void QovBase::netPostReplicate() {}

void QovBase::netPostSpawn() {}

void QovBase::destroyChildren() {
  // destroy must unlink the child, so the last child is read afresh each round; the assertion
  // catches one that stayed, which would be destroyed a second time.
  while (lastChild) {
    BasicLink* child = lastChild;
    child->destroy();
    QOV_ASSERT_MSG(lastChild != child, "A destroyed child stayed in its parent's list.");
  }
}

void QovBase::addChild(QovBase* object) {
  if (object->parent) object->parent->removeChild(object);  // taken from its previous parent
  appendChild(object);
}

void QovBase::removeChild(QovBase* object) { BasicLink::removeChild(object); }

QovBase* QovBase::findContextObject() {
  RuntimeClass* context = contextClass();
  for (BasicLink* node = this; node; node = node->parent)
    if (context && node->getClass()->isDerivedFrom(context)) return static_cast<QovBase*>(node);
  ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d",
                      "Could not find any Context object.", "QovBase::findContext",
                      extractFileName(__FILE__).c_str(), __LINE__);
}

QovBase* QovBase::fromLink(BasicLink* node) {
  // The class record is checked first because the static cast itself verifies nothing and a node
  // may be a plain BasicLink.
  if (!node || !node->getClass()->isDerivedFrom(&QovBase::classRecord)) return nullptr;
  return static_cast<QovBase*>(node);
}
