#pragma once
// Intrusive tree node: siblings, children and parent links in the node itself. A parent owns
// its children, except those that live inside another object (ownedByParent false); the same
// node also serves as a plain list head and list entry.
#include <cstdint>

#include "engine/RuntimeClass.h"

class BasicLink {
  QOV_DECLARE_ROOT_CLASS(BasicLink)
public:
  BasicLink() = default;
  // Leaves the parent's list, then deletes the whole subtree.
  virtual ~BasicLink();
  // Deletes the node (QovBase overrides it with the replicated delete).
  virtual void destroy();

  BasicLink(const BasicLink&) = delete;
  BasicLink& operator=(const BasicLink&) = delete;

  // The child must be in no list.
  void appendChild(BasicLink* child);
  void prependChild(BasicLink* child);
  // The reference belongs to this node, or is null only when there are no children.
  void insertBefore(BasicLink* child, BasicLink* reference);
  // The child belongs to this node; its own prev/next are left as they were.
  void removeChild(BasicLink* child);
  // Unlinks the children, last first, and deletes those the node owns.
  void deleteChildren();
  // False for a node that lives inside another object: its list never deletes it.
  virtual bool ownedByParent() const { return true; }
  uint32_t countChildren() const;

  BasicLink* prev = nullptr;
  BasicLink* next = nullptr;
  BasicLink* firstChild = nullptr;
  BasicLink* lastChild = nullptr;
  BasicLink* parent = nullptr;
  uint8_t bDead = 0;
};
