#pragma once
// A weak reference from its owner to a target object. While attached the link is a child of
// the target's ObjectLinkList; the target's death clears it and tells the owner through an
// event of code EVENT_LINK_CLEARED whose data1 is the link.
#include "engine/BasicLink.h"

class QovBase;
class Packet;

class ObjectLink : public BasicLink {
public:
  explicit ObjectLink(QovBase* owner);
  ~ObjectLink() override;  // clears the link (the owner is told when it was attached)

  // Re-targets the link; clearing an attached link sends the owner EVENT_LINK_CLEARED.
  void set(QovBase* newTarget);
  QovBase* get() const { return target; }
  // The target as a derived class (the caller knows its kind).
  template <class T>
  T* getAs() const {
    return static_cast<T*>(target);
  }
  // Writes the target's object id, or reads one and sets the link to it (QovBaseNet.cpp).
  void netSerialize(Packet& packet);

  QovBase* target = nullptr;
  QovBase* const owner;
};
