#pragma once
// What projectiles, weapons and pick-ups reach of the running game: the game controller of the
// active role with its layers, circle lists and wave statistics, the current profile's
// unlockables and stored firepower, and the circle-list walk every hit and pick-up test uses.
#include <cstdint>

#include "engine/BasicLinkIterator.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/GameObject.h"

class CareerStats;
class GameController;
class ProfileData;

class PlayField {
public:
  // The profile of the running solo game comes from the front end.
  struct Hooks {
    ProfileData* (*currentProfile)() = nullptr;
  };
  static Hooks hooks;

  // The active role's game controller, or null.
  static GameController* controller();
  // Adds n to one counter of the game's statistics (GameController::countStat; nothing without
  // a controller).
  static void count(int32_t CareerStats::* counter, int32_t n);
  // A local effect appended to the top layer; deleted at once without a controller.
  static void addEffect(QovBase* effect);
  // True in a solo game whose current profile has unlockable `index` switched on.
  static bool isUnlockableActive(int index);
  // The current profile's stored firepower (solo games; nothing without a profile).
  static void recordFirepower(int32_t level);

  // The logical view's height (600 by default).
  static int viewHeight();
  // Integer halves of the logical view (400 and 300 at 800 x 600).
  static int halfViewWidth();
  static int halfViewHeight();

  // Registers a new replicated object with the active role under the next object UID (the
  // first step after its construction on every peer).
  static void registerNew(QovBase* object);
  // The last steps of the creation pattern: rpc_netPostReplicate, rpc_netPostSpawn, then
  // rpc_addChild into `parent`.
  static void announce(QovBase* object, QovBase* parent);

  // The first circle of a circle list that is enabled, belongs to an active owner and passes
  // `test`, in list order; null when none. Entries without a circle are skipped.
  template <class Test>
  static CollisionCircle* firstCircle(QovBase* list, Test test) {
    if (!list) return nullptr;
    for (BasicLinkIterator it(list); !it.bEnd; it.next()) {
      CollisionCircle* circle = static_cast<CollisionCircleRef*>(it.current)->get();
      if (!circle || !circle->bEnabled) continue;
      if (circle->owner && circle->owner->bInactive) continue;
      if (test(circle)) return circle;
    }
    return nullptr;
  }
};
