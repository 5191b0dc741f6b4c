/*
 * Walks a child list with `pending` kept one node ahead of `current`; the constructor's own next()
 * call moves onto the first live child.
 */
#include "engine/BasicLinkIterator.h"

#include "engine/BasicLink.h"

BasicLinkIterator::BasicLinkIterator(BasicLink* node, uint32_t flags)
    : flags(flags),
      parent(node),
      pending((flags & ITER_BACKWARDS) ? node->lastChild : node->firstChild) {
  next();
}

void BasicLinkIterator::next() {
  if (bEnd) return;
  for (;;) {
    // Also catches a child that was marked dead during its visit: it is destroyed on the following
    // step.
    if (current && (flags & ITER_DESTROY_DEAD) && current->bDead) {
      current->destroy();
      current = nullptr;
    }
    current = pending;
    if (!pending) {
      bEnd = true;
      return;
    }
    pending = (flags & ITER_BACKWARDS) ? current->prev : current->next;
    if (!current->bDead) return;
  }
}
