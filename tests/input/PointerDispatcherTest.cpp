/*
 * Drives the pointer dispatcher with simulated SDL input over a small tree of probe objects and
 * checks who gets which event. Each step queues input in the fixture, runs an input frame and then
 * ticks the dispatcher on the root. A probe's bUnderPointer flag decides whether the pointer hits
 * it, so real positions matter only for movement. Probes write the delivery path to a shared log,
 * which is cleared for each tick, and keep their own events in received, which grows until a test
 * clears it.
 */
#include "input/PointerDispatcher.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/QovNetwork.h"
#include "support/InputFixture.h"
#include "support/ProbeObject.h"

namespace {

// root
//  +- panel
//  |   +- a   (front-most of the children below b when both are hit)
//  +- b
// With the pointer over both a and b, b is found first (the last child is on top).
class PointerDispatcherTest : public ::testing::Test {
protected:
  // Input is started before the dispatcher is created. The order of the appends matters too: b
  // comes after panel and so lies on top of everything inside it.
  void SetUp() override {
    input = fixture.start();
    dispatcher = std::make_unique<PointerDispatcher>();
    qov->pointerDispatcher = dispatcher.get();
    root.appendChild(panel);
    panel->appendChild(a);
    root.appendChild(b);
  }
  void TearDown() override {
    dispatcher.reset();
    qov->pointerDispatcher = nullptr;
    // The root is a plain member, so only the objects below it, made with new, are destroyed
    // through the tree.
    root.destroyChildren();
  }

  void frame() {
    fixture.frame();
    // Cleared between the input frame and the tick, so the log holds just what this tick
    // delivered.
    log.clear();
    dispatcher->tick(&root);
  }
  void press() {
    fixture.button(SDL_BUTTON_LEFT, true);
    frame();
  }
  void release() {
    fixture.button(SDL_BUTTON_LEFT, false);
    frame();
  }
  // Codes received by an object's onEvent, in order.
  static std::vector<int> codes(const ProbeObject* object) {
    std::vector<int> result;
    for (const ObjectEvent& event : object->received) result.push_back(event.code);
    return result;
  }
  void clearReceived() {
    // Reads all four pointers, so a test that destroys one of the probes must replace it before
    // calling this.
    for (ProbeObject* object : {&root, panel, a, b}) object->received.clear();
  }

  InputFixture fixture;
  QovInput* input = nullptr;
  std::unique_ptr<PointerDispatcher> dispatcher;
  // Declared ahead of root, which is given its address, so that it is destroyed after root.
  std::vector<std::string> log;
  ProbeObject root{&log, "root"};
  ProbeObject* panel = new ProbeObject(&log, "panel");
  ProbeObject* a = new ProbeObject(&log, "a");
  ProbeObject* b = new ProbeObject(&log, "b");
};

TEST_F(PointerDispatcherTest, PressHoversThenReleaseClicksThroughTheParentChain) {
  a->bUnderPointer = true;
  press();
  EXPECT_EQ(dispatcher->underPointer.get(), a);
  EXPECT_EQ(dispatcher->hovered.get(), a);
  // An event travels down through the parents, reaches its target, and climbs back through the
  // same parents in reverse.
  EXPECT_EQ(log, (std::vector<std::string>{"down root", "down panel", "event a", "up panel", "up root"}));
  ASSERT_EQ(codes(a), std::vector<int>{ObjectEvent::EVENT_HOVER_ENTER});
  const ObjectEvent& enter = a->received[0];
  EXPECT_EQ(enter.sender, dispatcher.get());
  EXPECT_EQ(enter.target, a);
  EXPECT_EQ(enter.dispatcher, dispatcher.get());
  EXPECT_EQ(enter.data1, 0);
  EXPECT_EQ(enter.data2, 0);

  release();
  // The enter event is still listed because nothing cleared it. The release at the same spot adds
  // only the click.
  EXPECT_EQ(codes(a), (std::vector<int>{ObjectEvent::EVENT_HOVER_ENTER, ObjectEvent::EVENT_CLICK}));

  // Pressing elsewhere: leave to the old object (data2 the new one), then enter the new one.
  clearReceived();
  a->bUnderPointer = false;
  b->bUnderPointer = true;
  press();
  ASSERT_EQ(codes(a), std::vector<int>{ObjectEvent::EVENT_HOVER_LEAVE});
  EXPECT_EQ(a->received[0].data2, reinterpret_cast<intptr_t>(b));
  EXPECT_EQ(codes(b), std::vector<int>{ObjectEvent::EVENT_HOVER_ENTER});
  // Both deliveries happen in one tick: the leave event takes the path through panel to a, then
  // the enter event goes to b, which hangs directly from the root.
  EXPECT_EQ(log, (std::vector<std::string>{"down root", "down panel", "event a", "up panel", "up root", "down root",
                                           "event b", "up root"}));
  // Pressing the hovered object again sends nothing.
  release();
  // Cleared after the release, which sends b a click that would otherwise be taken for an answer
  // to the press.
  clearReceived();
  press();
  EXPECT_TRUE(codes(b).empty());
}

TEST_F(PointerDispatcherTest, ClickNeedsReleaseWithinTwoUnitsOfThePress) {
  struct Case {
    int dx, dy, wheel;
    bool click;
  };
  // Mouse units move the pointer one unit each; a wheel notch moves z by 120.
  const Case cases[] = {{1, 1, 0, true}, {0, 2, 0, false}, {3, 0, 0, false}, {0, 0, 1, false}};
  a->bUnderPointer = true;
  for (const Case& c : cases) {
    press();
    // Drops the enter event of the first round. In later rounds a is already hovered and the press
    // sends nothing.
    clearReceived();
    fixture.motion(c.dx, c.dy);
    if (c.wheel) fixture.wheel(c.wheel);
    frame();
    // With the button held, any movement gives a move and then a drag, even when only the wheel
    // turned.
    EXPECT_EQ(codes(a), (std::vector<int>{ObjectEvent::EVENT_MOVE, ObjectEvent::EVENT_DRAG})) << c.dx << c.dy;
    clearReceived();
    release();
    std::vector<int> expected;
    if (c.click) expected.push_back(ObjectEvent::EVENT_CLICK);
    EXPECT_EQ(codes(a), expected) << c.dx << "," << c.dy << "," << c.wheel;
  }
}

TEST_F(PointerDispatcherTest, MovingWithoutPressingKeepsTheHoveredObject) {
  a->bUnderPointer = true;
  press();
  release();
  a->bUnderPointer = false;
  b->bUnderPointer = true;
  clearReceived();
  fixture.motion(4, 0);
  frame();
  // Movement alone updates the object under the pointer, while the hovered one changes on a press.
  // Moves and keys go to the hovered object, so a gets both although the pointer is over b.
  EXPECT_EQ(dispatcher->underPointer.get(), b);
  EXPECT_EQ(dispatcher->hovered.get(), a);
  EXPECT_EQ(codes(a), std::vector<int>{ObjectEvent::EVENT_MOVE});
  EXPECT_TRUE(codes(b).empty());
  fixture.key(SDL_SCANCODE_RETURN, true);
  frame();
  EXPECT_EQ(codes(a), (std::vector<int>{ObjectEvent::EVENT_MOVE, ObjectEvent::EVENT_KEY}));
}

TEST_F(PointerDispatcherTest, PressOnEmptySpaceClearsTheHoveredObject) {
  a->bUnderPointer = true;
  press();
  release();
  a->bUnderPointer = false;
  clearReceived();
  press();
  EXPECT_EQ(dispatcher->hovered.get(), nullptr);
  ASSERT_EQ(codes(a), std::vector<int>{ObjectEvent::EVENT_HOVER_LEAVE});
  // The leave event names the object that takes over, and here there is none.
  EXPECT_EQ(a->received[0].data2, 0);
  fixture.motion(1, 0);
  fixture.key(SDL_SCANCODE_SPACE, true);
  frame();
  EXPECT_TRUE(log.empty()) << "events for nobody reach only the dispatcher";
}

TEST_F(PointerDispatcherTest, TabPressSelectsTheSecondObjectFromTheTop) {
  a->bUnderPointer = true;
  b->bUnderPointer = true;
  press();
  release();
  // With both hit, a plain press takes b, the topmost. Holding Tab during the next press passes
  // over it to a.
  EXPECT_EQ(dispatcher->hovered.get(), b);
  fixture.key(SDL_SCANCODE_TAB, true);
  press();
  EXPECT_EQ(dispatcher->underPointer.get(), a);
  EXPECT_EQ(dispatcher->hovered.get(), a);
}

TEST_F(PointerDispatcherTest, DestroyedHoveredObjectLeavesWithoutEvent) {
  a->bUnderPointer = true;
  press();
  release();
  a->destroy();
  a = nullptr;
  // The dispatcher's reference empties itself when its object is destroyed, so the next press has
  // nobody to send a leave event to and b gets only its enter event.
  EXPECT_EQ(dispatcher->hovered.get(), nullptr);
  b->bUnderPointer = true;
  press();
  EXPECT_EQ(dispatcher->hovered.get(), b);
  EXPECT_EQ(codes(b), std::vector<int>{ObjectEvent::EVENT_HOVER_ENTER});
  a = new ProbeObject(&log, "a");  // TearDown's tree stays whole
  panel->appendChild(a);
}

TEST_F(PointerDispatcherTest, EventsOffDropsTheHoverAndStopsDelivery) {
  a->bUnderPointer = true;
  press();
  release();
  panel->bEventsOff = true;
  clearReceived();
  // No input is queued: a tick by itself notices that a parent of the hovered object has its
  // events off.
  frame();
  EXPECT_EQ(dispatcher->hovered.get(), nullptr);
  // The leave event is consumed at the parent whose events are off.
  EXPECT_TRUE(codes(a).empty());
  EXPECT_TRUE(log.empty());
  // An object under an events-off parent cannot become hovered by a press.
  dispatcher->underPointer.set(nullptr);
  press();
  EXPECT_EQ(dispatcher->hovered.get(), nullptr);
}

TEST_F(PointerDispatcherTest, HeldKeySendsKeyEventsAtRepeatTimes) {
  a->bUnderPointer = true;
  press();
  release();
  clearReceived();
  fixture.key(SDL_SCANCODE_X, true);
  std::vector<int> keyFrames;
  // The first repeat is due about 15 frames after the key goes down, so 24 frames are enough to
  // see it. A frame counts when the list of received events has grown.
  for (int i = 0; i < 24; ++i) {
    size_t before = a->received.size();
    frame();
    if (a->received.size() > before) keyFrames.push_back(i);
  }
  ASSERT_GE(keyFrames.size(), 2u);
  EXPECT_EQ(keyFrames[0], 0);
  EXPECT_NEAR(keyFrames[1], 15, 1);
}

TEST_F(PointerDispatcherTest, NoRoleIsActiveAfterATick) {
  qov->network = new QovNetwork();
  int standIn = 0;
  // The address serves only as a non-null mark, so the null found afterwards must have been set
  // during the frame. The network object exists before the mark is set and is deleted after the
  // check.
  THEROLE = reinterpret_cast<NetRole*>(&standIn);
  frame();
  EXPECT_EQ(THEROLE, nullptr);
  delete qov->network;
  qov->network = nullptr;
}

}  // namespace
