/*
 * Drives a ContextManager with logging screens and compares the order of their entries, exits and
 * deletions with an expected list. Screens are children of the root, and the one added last is on
 * top. A test sets fields or input, runs one tick, and reads the log or the root's state; setting
 * bDone only asks for retirement, which the next tick carries out. A screen with bDeleteWhenDone
 * is deleted in the tick that retires it, so its pointer must not be used afterwards.
 */
#include "frontend/ContextManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ContextMenuScreen.h"
#include "frontend/ScreenWipe.h"
#include "support/StartupFixture.h"

namespace {

// A screen that logs its entries, exits and deletion as "<what> <name>".
class ProbeScreen : public ContextMenuScreen {
public:
  // The log belongs to the fixture and is only pointed to, so it must outlive each screen: even
  // the destructor writes to it.
  ProbeScreen(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  ~ProbeScreen() override { log->push_back("delete " + name); }
  void onEnter(bool bFirst) override { log->push_back(std::string(bFirst ? "enter-first " : "enter ") + name); }
  void onExit(bool bFinished) override { log->push_back(std::string(bFinished ? "retire " : "cover ") + name); }

  std::vector<std::string>* log;
  std::string name;
};

class ContextManagerTest : public ::testing::Test {
protected:
  // Empties the stack while the members still live. Members are destroyed in reverse order, log
  // first, so a screen deleted later than this body would write to a dead vector. A screen already
  // taken off the stack is not found here and its test has to delete it.
  ~ContextManagerTest() override {
    for (Context* top = root.getTopContext(); top; top = root.getTopContext()) {
      root.removeChild(top);
      delete top;
    }
  }

  ProbeScreen* push(const std::string& name, bool bDeleteWhenDone = true) {
    auto* screen = new ProbeScreen(&log, name);
    screen->bDeleteWhenDone = bDeleteWhenDone;
    root.addContext(screen);
    return screen;
  }
  // Input frame, then the keys the test sets, then the root's tick.
  template <class SetInput>
  void tick(SetInput setInput) {
    // The input goes in between the frame and the root's tick, so the root sees it in this very
    // tick.
    app.frame();
    setInput();
    // The zero times do not stop the screens' clocks: the clock test below expects one
    // InputFixture::kFrame per tick with these same arguments.
    root.frameTick(0.0, 0.0);
  }
  void tick() {
    tick([] {});
  }

  // Declared first, so it is built before the root and destroyed after it.
  StartupFixture app;
  ContextManager root;
  std::vector<std::string> log;
};

// The first tick logs the entry of bottom, the second covers it before top is entered, and the
// third retires and deletes top before bottom comes back. That last entry is a plain "enter",
// because bottom has been entered before.
TEST_F(ContextManagerTest, EntersTheTopAndTellsScreensWhenTheyAreCoveredAndUncovered) {
  ProbeScreen* bottom = push("bottom");
  tick();
  ProbeScreen* top = push("top");
  tick();
  top->bDone = 1;
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"enter-first bottom", "cover bottom", "enter-first top", "retire top",
                                           "delete top", "enter bottom"}));
  EXPECT_EQ(root.getTopContext(), bottom);
}

// A screen deleted by its owner instead of finishing must not be told anything after its death.
TEST_F(ContextManagerTest, AnEnteredScreenDeletedDirectlyIsForgottenAndTheNewTopEntered) {
  ProbeScreen* bottom = push("bottom");
  tick();
  ProbeScreen* top = push("top");
  tick();
  // No "retire" is logged on this path, only the deletion; the next tick then enters bottom as
  // usual.
  delete top;  // unlinks itself from the stack
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"enter-first bottom", "cover bottom", "enter-first top", "delete top",
                                           "enter bottom"}));
  EXPECT_EQ(root.getTopContext(), bottom);
}

// All three are pushed before the first tick, so only top is entered then. Base is therefore still
// new when both screens above it go, and gets "enter-first".
TEST_F(ContextManagerTest, RetiringTwoScreensInOneTickEntersOnlyTheNewTop) {
  push("base");
  ProbeScreen* middle = push("middle", false);
  ProbeScreen* top = push("top");
  tick();
  middle->bDone = top->bDone = 1;
  log.clear();
  tick();
  EXPECT_EQ(log, (std::vector<std::string>{"retire top", "delete top", "retire middle", "enter-first base"}))
      << "the middle screen is retired without deletion and never entered";
  // Retiring a screen without bDeleteWhenDone only unlinks it, and the test owns it from here on.
  EXPECT_EQ(middle->parent, nullptr);
  delete middle;
}

TEST_F(ContextManagerTest, OnlyTheTopScreenAdvancesItsClock) {
  ProbeScreen* below = push("below");
  tick();
  ProbeScreen* top = push("top");
  for (int i = 0; i < 5; ++i) tick();
  // Below has ticked once while it was alone, so its time is compared with this sample and not
  // with zero. Top gets five ticks from the loop and one more after the sample, hence 6 frames.
  double belowTime = below->time;
  EXPECT_GT(top->time, 0.0);
  tick();
  EXPECT_EQ(below->time, belowTime);
  EXPECT_NEAR(top->time, 6 * InputFixture::kFrame, 1e-9);
}

// The stack being empty at the end of a tick raises the request, and a screen added later does not
// take it back.
TEST_F(ContextManagerTest, RetiringTheLastScreenRequestsQuitForGood) {
  ProbeScreen* only = push("only");
  tick();
  EXPECT_FALSE(root.quitRequested);
  only->bDone = 1;
  tick();
  EXPECT_TRUE(root.quitRequested) << "in the same tick";
  EXPECT_EQ(root.getTopContext(), nullptr);
  push("late");
  tick();
  EXPECT_TRUE(root.quitRequested) << "the request is final";
}

TEST_F(ContextManagerTest, EscapeEndsTheTopScreenOnlyOnItsPressAndOnlyWhenAllowed) {
  // The held case stands for a key that is down but was not pressed in this frame; it must leave
  // the screen open.
  struct Case {
    bool bEscapeEnds;
    bool bHeld;
    bool bDone;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    ProbeScreen* screen = push("screen");
    screen->bEscapeEnds = c.bEscapeEnds;
    tick([&] { app.press(ContextManager::KEY_ESCAPE, c.bHeld); });
    EXPECT_EQ(bool(screen->bDone), c.bDone) << c.bEscapeEnds << c.bHeld;
    // Finishes the screen in the cases where the key did not, so each case starts with an empty
    // stack.
    screen->bDone = 1;
    tick();
  }
}

// With the default bindings the two fire keys are Space and Left Shift.
TEST_F(ContextManagerTest, FireKeysOrAMouseButtonSkipASkippableScreen) {
  // RETURN serves as the counterexample: a fresh press of a key that is not a fire key.
  enum { SPACE = 57, LEFT_SHIFT = 42, RETURN = 28 };
  struct Case {
    bool bSkippable;
    int key;  // -1: mouse button 1
    bool bHeld;
    bool bDone;
  } cases[] = {{true, SPACE, false, true},   {true, LEFT_SHIFT, false, true}, {true, -1, false, true},
               {true, SPACE, true, false},   {true, RETURN, false, false},    {false, SPACE, false, false},
               {false, -1, false, false}};
  for (const Case& c : cases) {
    ProbeScreen* screen = push("screen");
    screen->bSkipKeysEnd = c.bSkippable;
    // The held flag matters for keys only; the mouse cases have no held variant.
    tick([&] {
      if (c.key < 0)
        app.pressMouseButton(1);
      else
        app.press(c.key, c.bHeld);
    });
    EXPECT_EQ(bool(screen->bDone), c.bDone) << c.bSkippable << " key " << c.key << " held " << c.bHeld;
    screen->bDone = 1;
    tick();
  }
}

// Stands for the confirmation dialog: answers in its tick and finishes itself.
class AnsweringDialog : public ContextMenuScreen {
public:
  AnsweringDialog(int32_t* answer, int32_t value) : answer(answer), value(value) { bDeleteWhenDone = 1; }
  // Answer and bDone are set in the same tick, so the root can act on the answer before the dialog
  // is retired.
  void tickContents(double, double) override {
    *answer = value;
    bDone = 1;
  }
  int32_t* answer;
  int32_t value;
};

// The answer 1 is not CONFIRM_YES, so it changes nothing and stays in confirmAnswer. CONFIRM_YES
// ends the asking screen within the tick and is reset to CONFIRM_NONE, so that it cannot count
// twice.
TEST_F(ContextManagerTest, AYesAnswerEndsTheScreenBelowTheDialogAndOtherAnswersNothing) {
  ProbeScreen* asking = push("asking");
  root.addContext(new AnsweringDialog(&root.confirmAnswer, 1));
  tick();
  EXPECT_FALSE(asking->bDone);
  EXPECT_EQ(root.confirmAnswer, 1) << "left in place";
  tick();
  EXPECT_EQ(root.getTopContext(), asking) << "the dialog closed";
  EXPECT_FALSE(asking->bDone);

  root.addContext(new AnsweringDialog(&root.confirmAnswer, ContextManager::CONFIRM_YES));
  tick();
  EXPECT_TRUE(asking->bDone) << "in the tick of the answer";
  EXPECT_EQ(root.confirmAnswer, ContextManager::CONFIRM_NONE);
  // One tick retires both, so asking must not be read after this.
  tick();
  EXPECT_TRUE(root.quitRequested) << "the dialog and the asking screen, the last one, are gone";
}

TEST_F(ContextManagerTest, AChangeOfScreenOpensTheWipeAgain) {
  push("first");
  tick();
  // Set after the first tick, because entering the first screen is itself a change that would put
  // the target back to 0.
  root.screenWipe->target = 1.0f;
  tick();
  EXPECT_EQ(root.screenWipe->target, 1.0f) << "no change of screen";
  push("second");
  tick();
  EXPECT_EQ(root.screenWipe->target, 0.0f);
}

TEST_F(ContextManagerTest, PointerQueriesGoToTheTopScreenOnly) {
  int n = 0;
  EXPECT_EQ(root.findUnderPointer(n), nullptr);
  struct Target : ContextMenuScreen {
    QovBase* findUnderPointer(int&) override { return this; }
  };
  auto* below = new Target;
  root.addContext(below);
  // The query follows the stack at once, with no tick after the push, and does not fall through to
  // the Target below.
  push("top");
  EXPECT_EQ(root.findUnderPointer(n), nullptr) << "the top screen has nothing under the pointer";
  root.removeChild(below);
  delete below;
}

}  // namespace
