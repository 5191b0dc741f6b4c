#pragma once
// List head inside every QovBase: its children are the ObjectLinks that target the object.
#include "engine/BasicLink.h"

class ObjectLinkList : public BasicLink {
public:
  ObjectLinkList() = default;
  ~ObjectLinkList() override;  // clears every link still in the list
  // Sets every link in the list to null; each owner is told.
  void clearLinks();
};
