/*
 * install stores the functions below, and those of the other modules, in static hook tables from
 * which the game calls them later. The hooks for the profile, the fade and the pointer keep no
 * state: each call goes through the global application pointer again and gives null, a zero vector
 * or no effect when a link is missing. The control settings are copies, so a changed settings
 * record reaches the players only after applySessionSettings has run again, which the front end's
 * applySettings does.
 */
#include "frontend/GameWiring.h"

#include "enemies/Enemy.h"
#include "engine/Qov.h"
#include "frontend/ContextChatEntry.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextNetOptions.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/MousePointer.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenWipe.h"
#include "game/ContextGameHud.h"
#include "game/GameCheckpoints.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameStatistics.h"
#include "game/MedalAwards.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "platform/dinput8/TypedText.h"
#include "platform/shell/ShellExecute.h"
#include "weapons/PlayField.h"

namespace {

// The settings record's binding of one action for local player 0 or 1.
int binding(const HstRecord& record, int action, int player) { return record.keyBindings[action + player]; }

// The record keeps the two players' bindings of an action side by side: player 0 at the action's
// index, player 1 at the next. KEY_UP + 1 is therefore the second player's up key, and the action
// constants must stay at least two apart.
void applyControlSettings(const HstRecord& record) {
  PlayerInfo::ControlSettings& controls = PlayerInfo::controlSettings;
  for (int player = 0; player < 2; ++player) {
    PlayerInfo::KeyBindings& keys = controls.keys[player];
    keys.up = binding(record, HstRecord::KEY_UP, player);
    keys.down = binding(record, HstRecord::KEY_DOWN, player);
    keys.left = binding(record, HstRecord::KEY_LEFT, player);
    keys.right = binding(record, HstRecord::KEY_RIGHT, player);
    keys.fire = binding(record, HstRecord::KEY_FIRE, player);
    keys.missile = binding(record, HstRecord::KEY_MISSILE, player);
  }
  controls.bSwapMouseButtons = record.bSwapMouseButtons != 0;
  controls.sensitivity = record.controlSensitivity;
}

}  // namespace

void GameWiring::install() {
  GameController::hooks.onStateChange = &GameWiring::enterFlowState;
  GameController::hooks.showOverlayStack = &GameFlow::createOverlayStack;
  GameController::hooks.setFadeTarget = &GameWiring::setFadeTarget;
  ContextGameHud::installHooks();
  GameStatistics::installHooks();
  GameCheckpoints::installHooks();
  MedalAwards::installHooks();
  PlayerInfo::hooks.pointerPosition = &GameWiring::pointerPosition;
  PlayField::hooks.currentProfile = &GameWiring::currentProfile;
  MyRootObject::hooks.hidePointer = &GameWiring::clearScreenFade;
  MyRootObject::hooks.createChatEntry = &ContextChatEntry::create;
  MyRootObject::hooks.chatKey = &ContextChatEntry::chatKey;
  Enemy::unlockableActive = &GameWiring::unlockableActive;
  TypedText::setCodePage(textCodePage());
  applySessionSettings();
}

// The edition's own language text names the code page, and just the text "1250" selects 1250.
// Without an engine or a language object, or with a single language out of range, the answer is
// 1252 and no text is looked up.
int GameWiring::textCodePage() {
  if (!qov || qov->bMultilanguage || !qov->language || qov->singleLanguage < 0 ||
      qov->singleLanguage >= Language::LANGUAGE_MAX)
    return 1252;
  const std::string codePage = qov->language->get(qov->singleLanguage, TextId::LANGUAGECODEPAGE);
  return codePage == "1250" ? 1250 : 1252;
}

void GameWiring::applySessionSettings() {
  if (!application) return;
  ContextNetOptions::fillNetManagerSettings();
  applyControlSettings(*application->hstRecord);
}

ProfileData* GameWiring::currentProfile() {
  if (!application) return nullptr;
  ProfileManager& profiles = *application->profileManager;
  // The index is checked before current() uses it. A profile with an empty name counts as no
  // profile, so callers must expect null here even when the index is valid.
  if (profiles.currentProfile < 0 || profiles.currentProfile >= ProfileManager::PROFILE_COUNT) return nullptr;
  ProfileData& profile = profiles.current();
  return profile.name[0] ? &profile : nullptr;
}

bool GameWiring::unlockableActive(int index) { return PlayField::isUnlockableActive(index); }

void GameWiring::setFadeTarget(float target) {
  ContextManager* root = application ? application->contextManager : nullptr;
  // The wipe may not exist yet or any more; the request is then dropped, not kept for later.
  if (root && root->screenWipe) root->screenWipe->target = target;
}

void GameWiring::clearScreenFade() { setFadeTarget(0.0f); }

// The GameFlow object is a temporary around the controller and lives for this one call.
void GameWiring::enterFlowState(GameController* gc) { GameFlow(gc).enter(gc->state); }

Vec3 GameWiring::pointerPosition() {
  ContextManager* root = application ? application->contextManager : nullptr;
  if (!root || !root->mousePointer) return Vec3();
  return Vec3(root->mousePointer->position.x, root->mousePointer->position.y, 0.0f);
}
