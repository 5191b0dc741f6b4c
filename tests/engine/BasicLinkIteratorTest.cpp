#include "engine/BasicLinkIterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/BasicLink.h"
#include "engine/StringHelpers.h"

namespace {

// A tree of numbered nodes that logs visits ("v1") and deletions ("d1") in one sequence.
class BasicLinkIteratorTest : public ::testing::Test {
protected:
  struct Node : BasicLink {
    Node(std::vector<std::string>* log, int id) : log(log), id(id) {}
    ~Node() override { log->push_back(stringFormat("d%d", id)); }
    std::vector<std::string>* log;
    int id;
  };

  void SetUp() override {
    for (int id = 1; id <= 4; ++id) {
      nodes.push_back(new Node(&log, id));
      root.appendChild(nodes.back());
    }
  }
  void TearDown() override { root.deleteChildren(); }

  // Walks the root's children; `visit` may act on the visited node.
  void walk(uint32_t flags, const std::function<void(Node*)>& visit = {}) {
    for (BasicLinkIterator it(&root, flags); !it.bEnd; it.next()) {
      Node* node = static_cast<Node*>(it.current);
      log.push_back(stringFormat("v%d", node->id));
      if (visit) visit(node);
    }
  }
  std::vector<std::string> takeLog() {
    std::vector<std::string> result;
    result.swap(log);
    return result;
  }

  BasicLink root;
  std::vector<Node*> nodes;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;
constexpr uint32_t BACK = BasicLinkIterator::ITER_BACKWARDS;
constexpr uint32_t DESTROY = BasicLinkIterator::ITER_DESTROY_DEAD;

}  // namespace

TEST_F(BasicLinkIteratorTest, EmptyNodeEndsAtOnce) {
  BasicLink empty;
  for (uint32_t flags : {0u, BACK, DESTROY, BACK | DESTROY}) {
    BasicLinkIterator it(&empty, flags);
    EXPECT_TRUE(it.bEnd);
    EXPECT_EQ(it.current, nullptr);
    EXPECT_EQ(it.parent, &empty);
    it.next();  // stepping past the end does nothing
    EXPECT_TRUE(it.bEnd);
  }
}

TEST_F(BasicLinkIteratorTest, VisitsInOrderAndSkipsDeadChildren) {
  struct Case {
    uint32_t flags;
    Log expected;
  };
  nodes[1]->bDead = 1;
  for (const Case& c : {Case{0, {"v1", "v3", "v4"}}, Case{BACK, {"v4", "v3", "v1"}}}) {
    walk(c.flags);
    EXPECT_EQ(takeLog(), c.expected) << "flags " << c.flags;
    EXPECT_EQ(root.countChildren(), 4u);  // without ITER_DESTROY_DEAD the dead child stays
  }
}

TEST_F(BasicLinkIteratorTest, DestroysDeadChildrenItPasses) {
  nodes[0]->bDead = 1;
  nodes[2]->bDead = 1;
  walk(DESTROY);
  EXPECT_EQ(takeLog(), (Log{"d1", "v2", "d3", "v4"}));
  EXPECT_EQ(root.countChildren(), 2u);
}

TEST_F(BasicLinkIteratorTest, AllDeadChildren) {
  for (Node* n : nodes) n->bDead = 1;
  {
    BasicLinkIterator it(&root, 0);
    EXPECT_TRUE(it.bEnd);
    EXPECT_EQ(it.current, nullptr);
  }
  EXPECT_EQ(root.countChildren(), 4u);
  EXPECT_TRUE(takeLog().empty());

  BasicLinkIterator it(&root, BACK | DESTROY);  // the first step destroys them all
  EXPECT_TRUE(it.bEnd);
  EXPECT_EQ(root.countChildren(), 0u);
  EXPECT_EQ(takeLog(), (Log{"d4", "d3", "d2", "d1"}));
}

TEST_F(BasicLinkIteratorTest, ChildDyingDuringItsVisitIsDestroyedBeforeTheNextVisit) {
  walk(DESTROY, [](Node* n) {
    if (n->id == 2 || n->id == 4) n->bDead = 1;
  });
  // The last child is destroyed by the step that ends the walk.
  EXPECT_EQ(takeLog(), (Log{"v1", "v2", "d2", "v3", "v4", "d4"}));
  EXPECT_EQ(root.countChildren(), 2u);
}

TEST_F(BasicLinkIteratorTest, ChildDyingWithoutDestroyFlagStaysLinked) {
  walk(0, [](Node* n) { n->bDead = 1; });
  EXPECT_EQ(takeLog(), (Log{"v1", "v2", "v3", "v4"}));
  EXPECT_EQ(root.countChildren(), 4u);
}

TEST_F(BasicLinkIteratorTest, VisitedChildMayUnlinkOrDeleteItself) {
  walk(0, [this](Node* n) {
    if (n->id == 2) root.removeChild(n);
    if (n->id == 3) delete n;
  });
  EXPECT_EQ(takeLog(), (Log{"v1", "v2", "v3", "d3", "v4"}));
  EXPECT_EQ(root.countChildren(), 2u);
  delete nodes[1];  // the unlinked one
  takeLog();
}

TEST_F(BasicLinkIteratorTest, VisitorMarksPendingSiblingDeadInsteadOfDeletingIt) {
  walk(DESTROY, [this](Node* n) {
    if (n->id == 1) nodes[1]->bDead = 1;
  });
  EXPECT_EQ(takeLog(), (Log{"v1", "d2", "v3", "v4"}));
}

TEST_F(BasicLinkIteratorTest, ChildAppendedDuringWalk) {
  // Appended before the walk reaches the last child: visited.
  walk(0, [this](Node* n) {
    if (n->id == 2) root.appendChild(new Node(&log, 5));
  });
  EXPECT_EQ(takeLog(), (Log{"v1", "v2", "v3", "v4", "v5"}));

  // Appended while the last child is visited: the pending node was already null.
  walk(0, [this](Node* n) {
    if (n->id == 5) root.appendChild(new Node(&log, 6));
  });
  EXPECT_EQ(takeLog(), (Log{"v1", "v2", "v3", "v4", "v5"}));

  // A backward walk never reaches a node appended behind it.
  walk(BACK, [this](Node* n) {
    if (n->id == 6) root.appendChild(new Node(&log, 7));
  });
  EXPECT_EQ(takeLog(), (Log{"v6", "v5", "v4", "v3", "v2", "v1"}));
  EXPECT_EQ(root.countChildren(), 7u);
}
