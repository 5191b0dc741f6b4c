/*
 * Drives a stack of cut scenes from its scene table and its number in a packet through play,
 * skipping and closing. The play tests fill the stack with probe scenes, which write each enter,
 * exit and tick to one log shared by all probes, and then check the order and counts in that log
 * or ask which probe is current. Time passes only through the fixture's frame calls, and input
 * arrives through its key and mouse calls, so a stack must be added to the screen before either
 * can reach it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/ContextCutscene.h"
#include "effects/ContextOverlay.h"
#include "effects/CutsceneFixture.h"
#include "effects/OverlayStack.h"
#include "engine/RuntimeClassManager.h"
#include "game/MyRootObject.h"
#include "net/NetRole.h"
#include "net/Packet.h"

// A scene that records what the stack does to it; registered so that a stack can build it by name.
class ProbeCutscene : public ContextCutscene {
  QOV_DECLARE_CLASS(ProbeCutscene)
public:
  void onEnter(bool) override { events().push_back("enter " + std::to_string(id)); }
  void onExit(bool) override { events().push_back("exit " + std::to_string(id)); }
  void tickContents(double t, double dt) override {
    events().push_back("tick " + std::to_string(id));
    ContextCutscene::tickContents(t, dt);
  }
  // One list serves all probes, so the order of events across scenes can be compared, and it can
  // still be read after the scenes are deleted.
  static std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
  }
  int id = 0;
};
QOV_IMPLEMENT_HASHED_CLASS(ProbeCutscene, ContextBlender);

class OverlayStackTest : public CutsceneFixture {
protected:
  // The log is static and would otherwise still hold the events of an earlier test in the same
  // process.
  OverlayStackTest() { ProbeCutscene::events().clear(); }
  // A stack of n probe scenes with ids 1..n on the screen.
  OverlayStack* stackOf(int n, double duration = 0.0) {
    // The stack owns the scenes appended here and deletes them with itself. With the default
    // duration of 0 a scene does not run out during these tests and waits for input; a positive
    // duration ends it by time.
    auto* stack = add(new OverlayStack);
    for (int id = 1; id <= n; id++) {
      auto* scene = new ProbeCutscene;
      scene->id = id;
      scene->duration = duration;
      stack->scenes.appendChild(scene);
    }
    return stack;
  }
  std::vector<std::string>& events() { return ProbeCutscene::events(); }
};

TEST_F(OverlayStackTest, TableListsEachStacksScenesInPlayOrder) {
  auto names = [](int id) {
    std::vector<std::string> out;
    // Stage and music are added only for a nonzero stage, so a stage 0 entry gives its bare class
    // name and its music pointer is not read.
    for (const OverlayStack::SceneEntry& e : OverlayStack::sceneTable(id))
      out.push_back(std::string(e.className) + (e.stage ? " " + std::to_string(e.stage) + " " + e.music : ""));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(1), (V{"CutsceneIntro1", "CutsceneIntro2", "CutsceneIntro3"}));
  EXPECT_EQ(names(2), (V{"CutsceneIntro4", "CutsceneIntro5", "CutsceneIntro6"}));
  EXPECT_EQ(names(3), (V{"CutsceneMapMarker 1 musicTheme", "CutsceneFoodDetour"}));
  EXPECT_EQ(names(4), (V{"CutsceneMapMarker 2 musicZidi", "CutsceneMeanwhile1"}));
  EXPECT_EQ(names(6), (V{"CutsceneMapMarker 4 musicTheme", "CutsceneComets"}));
  EXPECT_EQ(names(10), (V{"CutsceneMapMarker 8 musicZidi", "CutsceneMeanwhile3"}));
  EXPECT_EQ(names(12), (V{"CutsceneMapMarker 10 musicTheme", "CutsceneNap"}));
  EXPECT_EQ(names(13), (V{"CutsceneArrivingAtSol", "CutsceneMeanwhile4"}));
  EXPECT_EQ(names(14), (V{"CutsceneWin", "CutsceneTheEnd"}));
  // Numbers outside 1 to 14 give an empty list here; stopping the program is left to setStack and
  // netPostReplicate.
  for (int id : {0, -1, 15}) EXPECT_TRUE(names(id).empty()) << id;
}

TEST_F(OverlayStackTest, ScenesAreMadeByClassNameAndMissingOnesAreSkipped) {
  ContextCutscene* probe = OverlayStack::createScene({"ProbeCutscene", 0, nullptr});
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->getClass()->isDerivedFrom(&ProbeCutscene::classRecord));
  // The scene was not put in a stack, so the test owns it.
  delete probe;
  // Null is the answer both for a name without a class and for a class that is no cut scene, so
  // callers have to check the result.
  EXPECT_EQ(OverlayStack::createScene({"CutsceneNoSuchScene", 0, nullptr}), nullptr);
  EXPECT_EQ(OverlayStack::createScene({"OverlayStack", 0, nullptr}), nullptr);  // not a scene
}

TEST_F(OverlayStackTest, AnUnknownStackNumberIsFatalOnTheClient) {
  for (int32_t id : {-1, 15, 99}) {
    OverlayStack stack;
    // The field is written directly because setStack makes its own check and would stop before
    // netPostReplicate is reached.
    stack.stackId = id;
    const std::string message = fatalText([&] { stack.netPostReplicate(); });
    EXPECT_NE(message.find("Error: Unknown overlay stack"), std::string::npos) << id << ": " << message;
    EXPECT_NE(message.find("OverlayStack::netPostReplicate"), std::string::npos) << id << ": " << message;
  }
}

TEST_F(OverlayStackTest, OurOwnUnknownStackNumberIsFatalWhenSent) {
  OverlayStack stack;
  const std::string message = fatalText([&] { stack.setStack(OverlayStack::STACKS + 1); });
  EXPECT_NE(message.find("Error: Unknown overlay stack"), std::string::npos) << message;
  EXPECT_NE(message.find("OverlayStack::setStack"), std::string::npos) << message;
}

// Received stack numbers outside 1..14 drop the packet and leave the stack as it was; a stack
// told to play before any number arrived plays nothing.
TEST_F(OverlayStackTest, AReceivedUnknownStackNumberDropsThePacket) {
  for (int32_t id : {0, -1, OverlayStack::STACKS + 1, 0x7FFFFFFF}) {
    OverlayStack sent;
    sent.stackId = id;
    Packet packet(Packet::MODE_SKIP1);
    packet.bWriting = true;
    sent.netReplicate(packet);
    OverlayStack received;
    // A valid number is set first, so the test can tell that a refused value is not stored: 5 must
    // survive.
    received.stackId = 5;
    // The same packet is now read back: bWriting turns netReplicate from writing to reading, and
    // the size written becomes the size received.
    packet.bWriting = false;
    packet.setReceived(packet.getSize());
    received.netReplicate(packet);
    EXPECT_TRUE(packet.hasError()) << id;
    EXPECT_EQ(received.stackId, 5) << id;
  }
  OverlayStack unnumbered;
  EXPECT_TRUE(fatalText([&] { unnumbered.netPostReplicate(); }).empty());
  EXPECT_EQ(unnumbered.currentScene(), nullptr);
}

TEST_F(OverlayStackTest, StackNumberTravelsWithTheReplicatedObject) {
  OverlayStack sent;
  sent.setStack(7);
  EXPECT_EQ(sent.stackId, 7);
  Packet packet(Packet::MODE_SKIP1);
  packet.bWriting = true;
  sent.netReplicate(packet);
  OverlayStack received;
  packet.bWriting = false;
  packet.setReceived(packet.getSize());
  received.netReplicate(packet);
  EXPECT_FALSE(packet.hasError());
  EXPECT_EQ(received.stackId, 7);
}

TEST_F(OverlayStackTest, ScenesPlayInOrderEachEnteredOnceThenTheStackIsDone) {
  OverlayStack* stack = stackOf(2, 0.25);
  // Ten frames stay short of scene 1's 0.25 s; the thirty that follow bring the total to about
  // 0.67 s, past the 0.5 s that both scenes need together.
  frames(10);  // 1/6 s
  EXPECT_EQ(events().front(), "enter 1");
  EXPECT_EQ(std::count(events().begin(), events().end(), "enter 1"), 1);
  frames(30);
  EXPECT_EQ(std::count(events().begin(), events().end(), "exit 1"), 1);
  EXPECT_EQ(std::count(events().begin(), events().end(), "enter 2"), 1);
  // Scene 2 is entered and ticked in the tick that removed scene 1.
  auto exit1 = std::find(events().begin(), events().end(), "exit 1");
  EXPECT_EQ(*(exit1 + 1), "enter 2");
  EXPECT_EQ(*(exit1 + 2), "tick 2");
  EXPECT_TRUE(stack->bDone);
  EXPECT_EQ(stack->currentScene(), nullptr);
}

TEST_F(OverlayStackTest, AClickEndsOnlyTheCurrentSceneAndOnTheLastSceneTheStack) {
  OverlayStack* stack = stackOf(2);
  frames(3);
  mouseButton(true);
  // The click has already moved the stack on to scene 2, without the test running another frame.
  EXPECT_EQ(stack->currentScene()->getClass(), &ProbeCutscene::classRecord);
  EXPECT_EQ(static_cast<ProbeCutscene*>(stack->currentScene())->id, 2);
  EXPECT_FALSE(stack->bDone);
  // The release and the frames after it must not count as a second click, or the last scene would
  // end here.
  mouseButton(false);
  frames(3);
  EXPECT_FALSE(stack->bDone);
  mouseButton(true);
  EXPECT_TRUE(stack->bDone);
  EXPECT_EQ(std::count(events().begin(), events().end(), "exit 2"), 1);
}

TEST_F(OverlayStackTest, TheSkipKeyEndsTheCurrentScene) {
  OverlayStack* stack = stackOf(2);
  frames(2);
  key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(static_cast<ProbeCutscene*>(stack->currentScene())->id, 2);
  key(SDL_SCANCODE_RETURN, false);
  key(SDL_SCANCODE_SPACE, true);  // not the skip key
  EXPECT_EQ(static_cast<ProbeCutscene*>(stack->currentScene())->id, 2);
}

TEST_F(OverlayStackTest, ClosingTheStackExitsTheCurrentSceneAndDeletesTheQueue) {
  OverlayStack* stack = stackOf(3);
  frames(2);
  stack->onExit(true);
  // Only scene 1 was ever entered, so its exit has to be the last event in the log.
  EXPECT_EQ(events().back(), "exit 1");
  screen->removeChild(stack);
  delete stack;  // the queued scenes go with it (the sanitizer sees any leak or double delete)
}

TEST_F(OverlayStackTest, EscapeIsDroppedInTheFirstSecondsAndKeptAfter) {
  screen->bEscapeEnds = 0;  // Escape reaches the overlay instead of ending the screen
  NetRole role;
  role.bStepped = true;
  struct Case {
    double age;
    bool kept;
  };
  for (const Case& c : {Case{0.5, false}, Case{0.8, true}}) {
    auto* overlay = add(new ContextOverlay);
    frame();
    // The age is set after the first frame, just before the key press. Escape is dropped at 0.5 s
    // and kept at 0.8 s, so the limit lies between the two.
    overlay->timeInState = c.age;
    key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(overlay->bSkip, c.kept) << c.age;
    key(SDL_SCANCODE_ESCAPE, false);
    // The overlay leaves the screen before it is deleted, so the next case's key press meets only
    // the new one.
    screen->removeChild(overlay);
    delete overlay;
  }
  // Without a network step nothing is decided yet.
  role.bStepped = false;
  // This overlay is one frame old, younger than the 0.5 s case above, yet it keeps the Escape
  // because the role has not stepped.
  auto* overlay = add(new ContextOverlay);
  frame();
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_TRUE(overlay->bSkip);
  screen->removeChild(overlay);
  delete overlay;
}

TEST_F(OverlayStackTest, WithTheChatEntryOpenNeitherEscapeNorTheSkipKeysNorAClickDoAnything) {
  // Class IDs are assigned only if nothing earlier in this process has done so.
  if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
  screen->bEscapeEnds = 0;
  NetRole role;
  role.bStepped = true;
  auto* gameRoot = new MyRootObject;
  role.registerObject(gameRoot, 1);
  // A non-null chatEntry on the root registered with the role is what counts as an open entry, so
  // a plain Context will do.
  gameRoot->chatEntry = new Context;
  OverlayStack* stack = stackOf(2);
  frames(2);
  // Two seconds is past the time in which Escape is dropped, so only the chat entry can hold it
  // back here.
  stack->timeInState = 2.0;
  struct Input {
    const char* what;
    std::function<void(bool)> press;
  };
  const Input inputs[] = {
      {"Escape", [&](bool down) { key(SDL_SCANCODE_ESCAPE, down); }},
      {"skip key", [&](bool down) { key(SDL_SCANCODE_RETURN, down); }},
      {"click", [&](bool down) { mouseButton(down); }},
  };
  for (const Input& in : inputs) {
    in.press(true);
    in.press(false);
    EXPECT_FALSE(stack->bSkip) << in.what;
    EXPECT_FALSE(stack->bDone) << in.what;
    EXPECT_EQ(static_cast<ProbeCutscene*>(stack->currentScene())->id, 1) << in.what;
  }
  // Once the chat entry is closed the same keys work again.
  delete gameRoot->chatEntry;
  // The pointer has to be cleared as well, since a stale one would still read as an open entry.
  gameRoot->chatEntry = nullptr;
  key(SDL_SCANCODE_RETURN, true);
  key(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(static_cast<ProbeCutscene*>(stack->currentScene())->id, 2);
  // Return moved on by one scene, while Escape sets the skip flag of the stack itself.
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_TRUE(stack->bSkip);
  key(SDL_SCANCODE_ESCAPE, false);
  screen->removeChild(stack);
  delete stack;
}

TEST_F(OverlayStackTest, StackDrawsItsCurrentScene) {
  OverlayStack* stack = stackOf(1);
  frames(2);
  // No pixels are compared: drawing only has to run through while a scene is current.
  render();
  EXPECT_NE(stack->currentScene(), nullptr);
}
