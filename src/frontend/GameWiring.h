#pragma once
// Connects the game's pieces at start-up: fills the hook tables through which the game
// controller, the player records, the weapons and the enemies reach the cut-scenes, the HUD,
// the statistics, the checkpoints, the medals, the current profile and the front end's fade,
// and copies the settings record and the current profile into the session manager's statics
// and the players' control settings.
#include "engine/Vec3.h"

class GameController;
class ProfileData;

class GameWiring {
public:
  // Every hook table of the game (the controller's, the players', the play field's, the root's and
  // the enemies' unlockable check), then applySessionSettings. Run once at application start-up; the
  // hooks only reach the application through the global pointer, so they are safe to call
  // when it is gone (they then do nothing).
  static void install();
  // The code page of typed text: the single-language edition's (1250 for the Central European
  // fonts), else 1252.
  static int textCodePage();
  // Player name, master-server address, maximum players, search range, keyword and location
  // for the session manager; key bindings, swapped mouse buttons and sensitivity for the
  // players. Nothing without an application object.
  static void applySessionSettings();

  // The hook functions themselves.
  // The application's current profile; null without an application or without a profile.
  static ProfileData* currentProfile();
  // The current profile's unlockable of that index is on, in a solo game.
  static bool unlockableActive(int index);
  // Target of the root context's full-screen fade (its screen wipe).
  static void setFadeTarget(float target);
  // Fade target 0: an overlay starts or ends, a network session stops.
  static void clearScreenFade();
  // The game flow's entry action of the controller's current state.
  static void enterFlowState(GameController* gc);
  // The root context's mouse pointer, in the screen units of play (origin at the centre).
  static Vec3 pointerPosition();
};
