/*
 * Maintains a doubly linked child list whose links sit in the nodes themselves, so linking
 * allocates nothing and a node can be in only one list at a time. Insertion and removal update the
 * neighbours, the list ends and the parent pointer together, and destruction relies on that to
 * detach a node before its subtree goes.
 */
#include "engine/BasicLink.h"

QOV_IMPLEMENT_CREATABLE_CLASS(BasicLink, void, "BasicLink");

BasicLink::~BasicLink() {
  if (parent) parent->removeChild(this);
  deleteChildren();
}

// Needs a node created with new; one embedded in another object must not come here.
void BasicLink::destroy() { delete this; }

void BasicLink::appendChild(BasicLink* child) {
  if (!lastChild) {
    child->prev = nullptr;
    child->next = nullptr;
    firstChild = child;
  } else {
    child->next = lastChild->next;
    lastChild->next = child;
    child->prev = lastChild;
  }
  lastChild = child;
  child->parent = this;
}

void BasicLink::prependChild(BasicLink* child) {
  if (!firstChild) {
    appendChild(child);
    return;
  }
  child->prev = nullptr;
  child->next = firstChild;
  firstChild->prev = child;
  firstChild = child;
  child->parent = this;
}

void BasicLink::insertBefore(BasicLink* child, BasicLink* reference) {
  if (reference == firstChild) {
    prependChild(child);
    return;
  }
  BasicLink* before = reference->prev;
  if (before == lastChild) {
    appendChild(child);
    return;
  }
  child->next = before->next;
  before->next->prev = child;
  child->prev = before;
  before->next = child;
  child->parent = this;
}

// The child's own links may stay stale, because every insertion sets both again.
void BasicLink::removeChild(BasicLink* child) {
  if (firstChild == lastChild) {
    firstChild = nullptr;
    lastChild = nullptr;
  } else if (child == firstChild) {
    firstChild = child->next;
  } else if (child == lastChild) {
    lastChild = child->prev;
  }
  if (child->prev) child->prev->next = child->next;
  if (child->next) child->next->prev = child->prev;
  child->parent = nullptr;
}

void BasicLink::deleteChildren() {
  while (lastChild) {
    BasicLink* child = lastChild;
    // Unlinking first clears the child's parent, so its destructor does not try to leave this list
    // again. A child that is not owned is merely detached.
    removeChild(child);
    if (child->ownedByParent()) delete child;
  }
}

uint32_t BasicLink::countChildren() const {
  uint32_t count = 0;
  for (const BasicLink* c = firstChild; c; c = c->next) ++count;
  return count;
}
