/*
 * Blanks the entry's links before the base destructor runs, so that it sees no parent and no
 * children.
 */
#include "engine/ObjectListEntry.h"

ObjectListEntry::~ObjectListEntry() {
  firstChild = nullptr;
  lastChild = nullptr;
  parent = nullptr;
}
