/*
 * Detaches links from the front; each set(nullptr) removes its link from this list, which is what
 * ends the loop.
 */
#include "engine/ObjectLinkList.h"

#include "engine/ObjectLink.h"

ObjectLinkList::~ObjectLinkList() { clearLinks(); }

void ObjectLinkList::clearLinks() {
  while (firstChild) static_cast<ObjectLink*>(firstChild)->set(nullptr);
}
