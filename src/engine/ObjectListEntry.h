#pragma once
// A QovBase's entry in the engine's list of live objects (Qov::objectList).
#include "engine/BasicLink.h"

class QovBase;

class ObjectListEntry : public BasicLink {
public:
  explicit ObjectListEntry(QovBase* owner) : owner(owner) {}
  // The owner has already taken the entry out of the list: forget the links, unlink nothing.
  ~ObjectListEntry() override;
  // Part of its owner: a list that goes first (an engine whose start-up failed) only unlinks it.
  bool ownedByParent() const override { return false; }

  QovBase* const owner;
};
