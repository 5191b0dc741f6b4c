/*
 * Checks the intrusive child list of a tree node: linking, unlinking, ownership and class
 * registration. The nodes carry their own sibling and parent pointers, so most tests change a list
 * and then walk it from both ends to prove that the two chains agree. Removal clears only the
 * parent pointer, and a later insertion overwrites the sibling links, a rule several tests depend
 * on. A parent owns the children still linked to it and deletes them, so tests that use stack
 * nodes unlink them before they return, while deletion tests use heap nodes that log their ids.
 */
#include "engine/BasicLink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A node that records its deletion.
struct TrackedNode : BasicLink {
  TrackedNode(std::vector<int>* deleted, int id) : deleted(deleted), id(id) {}
  // The id is logged in the derived destructor, which runs before the base class destructor, so a
  // node appears in the log ahead of children deleted by its base part.
  ~TrackedNode() override { deleted->push_back(id); }
  std::vector<int>* deleted;
  int id;
};

std::vector<BasicLink*> childrenForward(const BasicLink& node) {
  std::vector<BasicLink*> result;
  for (BasicLink* c = node.firstChild; c; c = c->next) result.push_back(c);
  return result;
}

std::vector<BasicLink*> childrenBackward(const BasicLink& node) {
  std::vector<BasicLink*> result;
  // Inserting at the front turns the backward walk into forward order, so both walks can be
  // compared with the same expected list.
  for (BasicLink* c = node.lastChild; c; c = c->prev) result.insert(result.begin(), c);
  return result;
}

// Both directions agree with `expected` and every member names the parent.
void expectChildren(const BasicLink& node, const std::vector<BasicLink*>& expected) {
  // The two walks use different pointers: the first follows firstChild and next, the second
  // lastChild and prev. A link repaired on one side only fails one of them.
  EXPECT_EQ(childrenForward(node), expected);
  EXPECT_EQ(childrenBackward(node), expected);
  EXPECT_EQ(node.countChildren(), expected.size());
  for (BasicLink* c : expected) EXPECT_EQ(c->parent, &node);
}

}  // namespace

TEST(BasicLinkTest, FreshNodeIsUnlinked) {
  BasicLink node;
  EXPECT_EQ(node.prev, nullptr);
  EXPECT_EQ(node.next, nullptr);
  EXPECT_EQ(node.firstChild, nullptr);
  EXPECT_EQ(node.lastChild, nullptr);
  EXPECT_EQ(node.parent, nullptr);
  EXPECT_EQ(node.bDead, 0);
  EXPECT_EQ(node.countChildren(), 0u);
}

TEST(BasicLinkTest, AppendIntoEmptyNodeMakesChildFirstAndLast) {
  BasicLink parent, child, stale;
  // The child starts with both sibling links pointing at a foreign node, so the null checks below
  // prove that appending overwrites them.
  child.prev = &stale;  // left over from an earlier list
  child.next = &stale;
  parent.appendChild(&child);
  EXPECT_EQ(parent.firstChild, &child);
  EXPECT_EQ(parent.lastChild, &child);
  EXPECT_EQ(child.prev, nullptr);
  EXPECT_EQ(child.next, nullptr);
  EXPECT_EQ(child.parent, &parent);
  // Stack nodes are unlinked by hand because a node deletes the children it still has, which is
  // valid only for heap objects.
  parent.removeChild(&child);
}

TEST(BasicLinkTest, AppendAndPrependKeepOrder) {
  BasicLink parent, a, b, c, d;
  parent.appendChild(&b);
  parent.appendChild(&c);
  parent.prependChild(&a);
  parent.appendChild(&d);
  expectChildren(parent, {&a, &b, &c, &d});
  EXPECT_EQ(a.prev, nullptr);
  EXPECT_EQ(d.next, nullptr);
  for (BasicLink* x : {&d, &c, &b, &a}) parent.removeChild(x);
}

TEST(BasicLinkTest, PrependIntoEmptyNode) {
  BasicLink parent, a;
  parent.prependChild(&a);
  expectChildren(parent, {&a});
  parent.removeChild(&a);
}

TEST(BasicLinkTest, InsertBefore) {
  BasicLink parent, a, b, c, x, y;
  parent.insertBefore(&b, nullptr);  // null reference into an empty list prepends
  expectChildren(parent, {&b});
  parent.insertBefore(&a, &b);  // before the first child: prepend
  parent.appendChild(&c);
  expectChildren(parent, {&a, &b, &c});
  parent.insertBefore(&x, &c);  // between b and c
  expectChildren(parent, {&a, &b, &x, &c});
  // Insertion in the middle must set the new node's own links as well as those of its neighbours,
  // b and c.
  EXPECT_EQ(x.prev, &b);
  EXPECT_EQ(x.next, &c);

  // A reference whose prev is the last child (c, just removed, still points at x): append.
  parent.removeChild(&c);
  // Inserting x set c.prev to x, and removing c left that link in place while x became the last
  // child. The assertion confirms this state first, since the insertion below depends on it.
  ASSERT_EQ(c.prev, parent.lastChild);
  parent.insertBefore(&y, &c);
  expectChildren(parent, {&a, &b, &x, &y});
  for (BasicLink* n : {&y, &x, &b, &a}) parent.removeChild(n);
}

TEST(BasicLinkTest, RemoveOnlyChildEmptiesParent) {
  BasicLink parent, child, stale;
  parent.appendChild(&child);
  child.prev = &stale;  // removal must not touch the child's own sibling links
  child.next = &stale;
  parent.removeChild(&child);
  EXPECT_EQ(parent.firstChild, nullptr);
  EXPECT_EQ(parent.lastChild, nullptr);
  EXPECT_EQ(child.parent, nullptr);
  EXPECT_EQ(child.prev, &stale);
  EXPECT_EQ(child.next, &stale);
}

TEST(BasicLinkTest, RemoveFirstMiddleAndLast) {
  BasicLink parent, a, b, c, d;
  for (BasicLink* n : {&a, &b, &c, &d}) parent.appendChild(n);
  parent.removeChild(&b);
  expectChildren(parent, {&a, &c, &d});
  EXPECT_EQ(b.prev, &a);  // kept until the next insertion
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(b.parent, nullptr);
  parent.removeChild(&a);
  expectChildren(parent, {&c, &d});
  parent.removeChild(&d);
  expectChildren(parent, {&c});
  // At this point b still has prev = a and next = c from its first membership. If appending kept
  // that next, the forward walk would run c, b, c and never end.
  parent.appendChild(&b);  // a removed node can join again
  expectChildren(parent, {&c, &b});
  parent.removeChild(&b);
  parent.removeChild(&c);
  expectChildren(parent, {});
}

TEST(BasicLinkTest, DeleteChildrenGoesLastFirst) {
  std::vector<int> deleted;
  BasicLink parent;
  for (int id = 1; id <= 3; ++id) parent.appendChild(new TrackedNode(&deleted, id));
  EXPECT_EQ(parent.countChildren(), 3u);
  parent.deleteChildren();
  EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(parent.firstChild, nullptr);
  EXPECT_EQ(parent.lastChild, nullptr);
  EXPECT_EQ(parent.countChildren(), 0u);
}

TEST(BasicLinkTest, DeletingNodeLeavesParentAndDeletesSubtree) {
  std::vector<int> deleted;
  BasicLink root;
  // These nodes come from the heap because the tree deletes them: doomed through destroy(), keep
  // through root.deleteChildren().
  auto* keep = new TrackedNode(&deleted, 1);
  auto* doomed = new TrackedNode(&deleted, 2);
  root.appendChild(keep);
  root.appendChild(doomed);
  auto* child = new TrackedNode(&deleted, 3);
  doomed->appendChild(child);
  child->appendChild(new TrackedNode(&deleted, 4));

  doomed->destroy();
  // The node logs 2 first, then its base destructor deletes child 3, which deletes 4 in the same
  // way. The sibling 1 must not appear until the root's children are deleted.
  EXPECT_EQ(deleted, (std::vector<int>{2, 3, 4}));
  expectChildren(root, {keep});
  root.deleteChildren();
  EXPECT_EQ(deleted, (std::vector<int>{2, 3, 4, 1}));
}

TEST(BasicLinkTest, RegisteredAsRootClassWithFactory) {
  BasicLink node;
  RuntimeClass* record = node.getClass();
  ASSERT_EQ(record, &BasicLink::classRecord);
  EXPECT_EQ(record->name, "BasicLink");
  EXPECT_EQ(record->hash, 0x1D88B430u);
  EXPECT_EQ(record->parentClass, nullptr);
  // The factory returns an unlinked object that no parent owns, so the test has to delete it.
  BasicLink* created = static_cast<BasicLink*>(record->createObject());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->getClass(), record);
  EXPECT_EQ(created->countChildren(), 0u);
  delete created;
}
