/*
 * Exercises the object tree: the live list, tick and render passes, pointer search, event routing,
 * context lookup and deletion with or without network replication. ProbeObject writes its calls
 * into a shared log, so most tests compare the exact order of log lines. takeLog() empties the
 * log, which keeps the lines of one step out of the next. Parents delete their children, so a test
 * deletes just the roots it made, and the network hooks are swapped for single tests.
 */
#include "engine/QovBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Context.h"
#include "support/ProbeObject.h"
#include "support/TestEngine.h"

namespace {

using Log = std::vector<std::string>;

class QovBaseTest : public ::testing::Test {
protected:
  // With a parent, the object is deleted along with it; without one, the test has to delete it.
  ProbeObject* make(const std::string& name, QovBase* parent = nullptr) {
    auto* object = new ProbeObject(&log, name);
    if (parent) parent->addChild(object);
    return object;
  }
  Log takeLog() {
    Log result;
    result.swap(log);
    return result;
  }

  TestEngine test;
  Log log;
};

// Network hooks for one test, restored afterwards.
class ScopedNetHooks {
public:
  // The old hooks are saved in the initializer list, before the body overwrites them. They are
  // static and shared by the whole process, so the destructor puts them back however the test
  // ends.
  explicit ScopedNetHooks(QovBase::NetHooks hooks) : saved_(QovBase::netHooks) { QovBase::netHooks = hooks; }
  ~ScopedNetHooks() { QovBase::netHooks = saved_; }

private:
  QovBase::NetHooks saved_;
};

// Objects in order of creation. The cast relies on the engine's list holding nothing but
// ObjectListEntry nodes, each embedded in the object that its owner field names.
std::vector<QovBase*> liveObjects() {
  std::vector<QovBase*> result;
  for (BasicLink* e = qov->objectList.firstChild; e; e = e->next)
    result.push_back(static_cast<ObjectListEntry*>(e)->owner);
  return result;
}

}  // namespace

TEST_F(QovBaseTest, NewObjectJoinsLiveListUntilDeleted) {
  QovBase* first = new QovBase;
  QovBase* second = new QovBase;
  EXPECT_EQ(second->objectUID, -1);
  EXPECT_FALSE(second->isValidUID());
  EXPECT_EQ(second->bVisible, 1);
  EXPECT_EQ(second->bSkipVisibility, 0);
  EXPECT_EQ(second->eventDelegate, nullptr);
  EXPECT_EQ(second->state, 0);
  // The list node is a member of the object, so joining the list needs no separate allocation.
  EXPECT_EQ(qov->objectList.lastChild, &second->objectListEntry);
  EXPECT_EQ(liveObjects(), (std::vector<QovBase*>{first, second}));
  EXPECT_EQ(second->getClass(), &QovBase::classRecord);

  delete first;
  EXPECT_EQ(liveObjects(), (std::vector<QovBase*>{second}));
  second->destroy();
  EXPECT_TRUE(liveObjects().empty());
}

TEST_F(QovBaseTest, UnregisteredSubclassAnswersWithQovBaseRecord) {
  ProbeObject probe(nullptr, "p");
  // ProbeObject has no class record of its own, so it answers with the inherited one.
  EXPECT_EQ(probe.getClass(), &QovBase::classRecord);
  EXPECT_EQ(QovBase::fromLink(&probe), &probe);
  BasicLink plain;
  // A link that is not an engine object gives null, as does a null link.
  EXPECT_EQ(QovBase::fromLink(&plain), nullptr);
  EXPECT_EQ(QovBase::fromLink(nullptr), nullptr);
}

TEST_F(QovBaseTest, TickCollectsDeadChildrenInTheSamePass) {
  ProbeObject* root = make("root");
  make("a", root);
  ProbeObject* b = make("b", root);
  ProbeObject* c = make("c", root);
  ProbeObject* d = make("d", root);
  // Marks itself dead during its own tick; the pass deletes it before going on to c.
  b->bDieInTick = true;
  d->bDead = 1;  // dead before the pass: never ticked
  root->setState(3, 0.5);
  // Drops whatever the set-up logged, so the next check sees only the pass.
  takeLog();

  root->tick(1.0, 0.5);
  // The root handles its own tick and state first, then its children in order. b is deleted
  // between its tick and that of c, so the pass must fetch the next child before deleting the
  // current one; d goes without a tick.
  EXPECT_EQ(takeLog(), (Log{"tick root", "state root", "tick a", "tick b", "delete b", "tick c",
                            "delete d"}));
  EXPECT_EQ(root->state, 3);
  // Equals the second argument of tick(), the time that passed.
  EXPECT_EQ(c->timeInState, 0.5);  // each child's own state is ticked too
  root->render();
  EXPECT_EQ(takeLog(), (Log{"render root", "render a", "render c"}));
  EXPECT_EQ(root->countChildren(), 2u);
  delete root;
}

TEST_F(QovBaseTest, RenderDestroysDeadChildren) {
  ProbeObject* root = make("root");
  make("a", root)->bDead = 1;
  make("b", root);
  takeLog();
  root->render();
  // The dead child is removed at its place in the pass, without being rendered, and the pass goes
  // on to b.
  EXPECT_EQ(takeLog(), (Log{"render root", "delete a", "render b"}));
  delete root;
}

TEST_F(QovBaseTest, DeletionTakesDownSubtreeLastChildFirst) {
  ProbeObject* top = make("top");
  ProbeObject* root = make("root", top);
  ProbeObject* a = make("a", root);
  make("a1", a);
  make("b", root);
  takeLog();
  delete root;
  // The ProbeObject destructor logs before the QovBase part takes down the children. So root comes
  // first, then its children from last to first, and a1 only after a.
  EXPECT_EQ(takeLog(), (Log{"delete root", "delete b", "delete a", "delete a1"}));
  EXPECT_EQ(top->countChildren(), 0u);
  EXPECT_EQ(liveObjects(), (std::vector<QovBase*>{top}));

  make("x", top);
  make("y", top);
  takeLog();
  // Removes the children in the same last-to-first order but keeps the object itself.
  top->destroyChildren();
  EXPECT_EQ(takeLog(), (Log{"delete y", "delete x"}));
  delete top;
}

// The argument n is both input and output: each hit lowers it by one, and the object that takes it
// below zero is the result. Later siblings count as being in front.
TEST_F(QovBaseTest, FindUnderPointerCountsHitsFrontToBack) {
  ProbeObject* root = make("root");
  ProbeObject* first = make("first", root);
  ProbeObject* second = make("second", root);
  ProbeObject* third = make("third", root);
  second->bUnderPointer = true;
  third->bUnderPointer = true;
  struct Case {
    int n;
    QovBase* expected;
    int nAfter;
  };
  // For n = 1, the hit on third leaves 0 and the hit on second leaves -1, so second is returned.
  // For n = 2 the two hits leave 0 and nothing is found.
  for (const Case& c : {Case{0, third, -1}, Case{1, second, -1}, Case{2, nullptr, 0}}) {
    int n = c.n;
    EXPECT_EQ(root->findUnderPointer(n), c.expected) << "n = " << c.n;
    EXPECT_EQ(n, c.nAfter);
  }

  // A subtree is searched before the object itself; dead children are passed over.
  ProbeObject* inner = make("inner", first);
  inner->bUnderPointer = true;
  first->bUnderPointer = true;
  root->bUnderPointer = true;
  third->bDead = 1;
  std::vector<QovBase*> order;
  for (int k = 0; k < 5; ++k) {
    int n = k;
    order.push_back(root->findUnderPointer(n));
  }
  // third is dead, so second is now the front hit. Then comes inner before its parent first, and
  // root last; the fifth search runs out of hits.
  EXPECT_EQ(order, (std::vector<QovBase*>{second, inner, first, root, nullptr}));

  first->bEventsOff = true;  // takes no pointer events, nor does its subtree
  int n = 1;
  // With first and inner out, second lowers n from 1 to 0 and root takes it to -1.
  EXPECT_EQ(root->findUnderPointer(n), root);
  delete root;
}

TEST_F(QovBaseTest, EventGoesDownThenToTargetThenUp) {
  ProbeObject* root = make("root");
  ProbeObject* mid = make("mid", root);
  ProbeObject* leaf = make("leaf", mid);
  ObjectEvent event;
  event.code = ObjectEvent::EVENT_CLICK;
  event.target = leaf;
  takeLog();

  leaf->sendEvent(&event);
  // The way down starts at the topmost parent and the way up at the nearest one. The target itself
  // gets onEvent only.
  EXPECT_EQ(takeLog(), (Log{"down root", "down mid", "event leaf", "up mid", "up root"}));

  mid->bHandleDown = true;  // the parent's onEventDown handles it: the target never sees it
  leaf->sendEvent(&event);
  EXPECT_EQ(takeLog(), (Log{"down root", "down mid"}));
  // Only the first send reached the leaf.
  EXPECT_EQ(leaf->received.size(), 1u);

  mid->bHandleDown = false;
  leaf->bHandle = true;
  leaf->sendEvent(&event);
  // Once the target handles the event, nothing is sent back up.
  EXPECT_EQ(takeLog(), (Log{"down root", "down mid", "event leaf"}));

  leaf->bHandle = false;
  mid->bHandleUp = true;
  leaf->sendEvent(&event);
  EXPECT_EQ(takeLog(), (Log{"down root", "down mid", "event leaf", "up mid"}));

  // The event still names leaf as its target, yet the object that sendEvent() is called on
  // receives it.
  root->sendEvent(&event);  // no parent: only the object's own onEvent
  EXPECT_EQ(takeLog(), (Log{"event root"}));

  mid->bHandleUp = false;
  mid->bEventsOff = true;  // stops dispatch at it: down reports handled, up reports unhandled
  leaf->sendEvent(&event);
  // Not even root is asked, although it would come first on the way down.
  EXPECT_EQ(takeLog(), (Log{}));
  EXPECT_FALSE(mid->dispatchEventUp(&event));
  delete root;
}

TEST_F(QovBaseTest, HandlersForwardToDelegate) {
  ProbeObject* object = make("object");
  ProbeObject* delegate = make("delegate");
  ObjectEvent event;
  QovBase plain;
  EXPECT_FALSE(plain.onEvent(&event));
  plain.eventDelegate = delegate;
  delegate->bHandle = true;
  delegate->bHandleUp = true;
  EXPECT_TRUE(plain.onEvent(&event));
  // The call is forwarded too, as the log shows; it returns false because the delegate's
  // bHandleDown is unset.
  EXPECT_FALSE(plain.onEventDown(&event));
  EXPECT_TRUE(plain.onEventUp(&event));
  EXPECT_EQ(takeLog(), (Log{"event delegate", "down delegate", "up delegate"}));
  delete object;
  delete delegate;
}

TEST_F(QovBaseTest, FindContextWalksUpToNearestContext) {
  auto* outer = new Context;
  auto* inner = new Context;
  outer->addChild(inner);
  ProbeObject* object = make("object", inner);
  ProbeObject* child = make("child", object);
  EXPECT_EQ(child->findContext(), inner);
  // The search starts with the object itself, so a context finds itself even when another lies
  // above it.
  EXPECT_EQ(inner->findContext(), inner);
  // Detaches without deleting, which is why inner needs its own delete below.
  outer->removeChild(inner);
  EXPECT_EQ(inner->findContext(), inner);

  ProbeObject* orphan = make("orphan");
  try {
    orphan->findContext();
    FAIL() << "no Context above the object";
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("Could not find any Context object."), std::string::npos);
  }
  delete orphan;
  delete inner;
  delete outer;
}

TEST_F(QovBaseTest, DestroyOfRegisteredObjectUnderActiveRoleIsReplicated) {
  // Static so that the lambda, which captures nothing, can reach it; cleared first because its
  // content outlives a single run of the test.
  static std::vector<QovBase*> netDeleted;
  netDeleted.clear();
  ScopedNetHooks hooks({[] { return true; }, [](QovBase* object) {
                          netDeleted.push_back(object);
                          // The UID must be reset before the delete: deleting an object that still
                          // has one while a role is active is fatal.
                          object->objectUID = -1;  // what every executing side does
                          delete object;
                        }});
  ProbeObject* root = make("root");
  ProbeObject* registered = make("registered", root);
  registered->objectUID = 7;
  make("local", root);
  takeLog();
  registered->destroy();
  // The object is gone by now, so only the pointer value is compared.
  EXPECT_EQ(netDeleted, (std::vector<QovBase*>{registered}));
  EXPECT_EQ(takeLog(), (Log{"delete registered"}));

  // The parent's deletion sends a registered child through the replicated delete as well.
  ProbeObject* again = make("again", root);
  again->objectUID = 9;
  delete root;
  // One more call than before: local has no UID and is deleted directly, as is root.
  EXPECT_EQ(netDeleted.size(), 2u);
  EXPECT_EQ(netDeleted.back(), again);
}

TEST_F(QovBaseTest, DestroyWithoutActiveRoleDeletesAtOnce) {
  ScopedNetHooks hooks({[] { return false; }, [](QovBase*) { FAIL() << "no role is active"; }});
  ProbeObject* object = make("object");
  // A valid UID alone does not bring in the replicated delete; a role must be active as well.
  object->objectUID = 4;
  takeLog();
  object->destroy();
  EXPECT_EQ(takeLog(), (Log{"delete object"}));
}

// A plain delete bypasses the replicated path of destroy(), so the destructor ends the process
// when the object is still registered and a role is active. The statement runs in a child process,
// so the changed hook does not reach the other tests.
TEST(QovBaseDeathTest, DeletingRegisteredObjectUnderActiveRoleIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Qov engine{Qov::Bare{}};
        QovBase::netHooks.hasActiveRole = [] { return true; };
        auto* object = new QovBase;
        object->objectUID = 3;
        delete object;
      },
      ::testing::ExitedWithCode(255), "");
}
