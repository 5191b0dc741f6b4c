// Two players on one machine: the first client role plays the stack for both, the second
// client role's copy stays silent and empty, and either player's skip key ends a scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/ContextCutscene.h"
#include "effects/CutsceneFixture.h"
#include "effects/OverlayStack.h"
#include "frontend/ContextManager.h"
#include "frontend/ScreenWipe.h"
#include "game/ContextNetManager.h"
#include "net/NetRole.h"

namespace {
// Counts per instance, so a test can tell whether a given scene was ever entered or ticked.
class CountingScene : public ContextCutscene {
  QOV_DECLARE_CLASS(CountingScene)
public:
  void onEnter(bool) override { ++entered; }
  void tickContents(double t, double dt) override {
    ++ticks;
    ContextCutscene::tickContents(t, dt);
  }
  int entered = 0, ticks = 0;
};
QOV_IMPLEMENT_HASHED_CLASS(CountingScene, ContextBlender);
}  // namespace

class OverlayStackTwoPlayersTest : public CutsceneFixture {
protected:
  // The vector keeps the scenes in play order for comparison, but the stack owns them: its
  // pointers dangle once the stack is deleted.
  OverlayStack* stackWith(std::vector<CountingScene*>& made, int n) {
    auto* stack = add(new OverlayStack);
    for (int i = 0; i < n; ++i) stack->scenes.appendChild(made.emplace_back(new CountingScene));
    return stack;
  }
  // The cast holds only for stacks filled by stackWith; with no current scene the result is null.
  static CountingScene* current(OverlayStack* stack) { return static_cast<CountingScene*>(stack->currentScene()); }
};

TEST_F(OverlayStackTwoPlayersTest, SecondClientsCopyBuildsNothingAndNeverEnds) {
  NetRole role(ContextNetManager::GAME_DOUBLE);
  role.bExtraLocalClient = true;
  // Value and target both start at 0, so a fade begun by the hidden copy would show as a changed
  // target.
  root->screenWipe->value = root->screenWipe->target = 0.0f;
  auto* stack = add(new OverlayStack);
  stack->stackId = 1;
  stack->netPostReplicate();
  EXPECT_EQ(stack->currentScene(), nullptr) << "no scenes, no sounds, no music of its own";
  EXPECT_FLOAT_EQ(root->screenWipe->target, 0.0f) << "the hidden copy leaves the fade alone";

  std::vector<CountingScene*> made;
  // A copy with a scene in it shows that silence does not come from an empty queue: 30 frames
  // neither enter nor tick the scene.
  OverlayStack* filled = stackWith(made, 1);
  frames(30);
  EXPECT_FALSE(stack->bDone) << "an empty copy must not close the machine's stack";
  EXPECT_FALSE(filled->bDone);
  EXPECT_EQ(made[0]->entered, 0);
  EXPECT_EQ(made[0]->ticks, 0);
}

TEST_F(OverlayStackTwoPlayersTest, EitherPlayersSkipKeyEndsTheSharedScene) {
  struct Case {
    int gameType;
    SDL_Scancode key;
    bool bSkips;
  } cases[] = {
      {ContextNetManager::GAME_DOUBLE, SDL_SCANCODE_RETURN, true},  // player 1's fire key
      {ContextNetManager::GAME_DOUBLE, SDL_SCANCODE_LCTRL, true},   // player 2's fire key
      {ContextNetManager::GAME_LOCAL, SDL_SCANCODE_LCTRL, false},   // alone, player 2's key is no skip
      {ContextNetManager::GAME_DOUBLE, SDL_SCANCODE_SPACE, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own role, because the game type decides whose keys count: Left Ctrl skips
    // under GAME_DOUBLE and does nothing under GAME_LOCAL.
    NetRole role(c.gameType);
    std::vector<CountingScene*> made;
    OverlayStack* stack = stackWith(made, 2);
    frames(2);
    key(c.key, true);
    key(c.key, false);
    // A skip moves from made[0] to made[1]; with any other key made[0] stays current and the
    // comparison is false.
    EXPECT_EQ(current(stack) == made[1], c.bSkips) << c.gameType << " key " << c.key;
    screen->removeChild(stack);
    delete stack;
  }
}
