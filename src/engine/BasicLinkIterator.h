#pragma once
// Child iteration on the caller's stack. The next node is fetched before the current one is
// visited, so a visit may unlink, delete or kill the visited child (never the pending one).
// Dead children are never visited; with ITER_DESTROY_DEAD they are destroyed on the way.
//
//   for (BasicLinkIterator it(node, BasicLinkIterator::ITER_DESTROY_DEAD); !it.bEnd; it.next())
//     visit(it.current);
#include <cstdint>

class BasicLink;

class BasicLinkIterator {
public:
  enum : uint32_t { ITER_BACKWARDS = 1, ITER_DESTROY_DEAD = 2 };

  // Starts the walk over the children of `node` and steps onto the first live child.
  explicit BasicLinkIterator(BasicLink* node, uint32_t flags = 0);
  void next();

  bool bEnd = false;
  BasicLink* current = nullptr;
  uint32_t flags;
  BasicLink* parent;
  BasicLink* pending;
};
