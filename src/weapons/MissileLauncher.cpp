/*
 * Creates the ordnance for a launch, choosing between mine and missile, and plays the launch
 * sound.
 */
#include "weapons/MissileLauncher.h"

#include "audio/Sound.h"
#include "engine/Qov.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "weapons/PlayField.h"
#include "weapons/SuperMine.h"
#include "weapons/SuperMissile.h"

QOV_IMPLEMENT_HASHED_CLASS(MissileLauncher, Launcher);

namespace {

constexpr int MINE_UNLOCKABLE = 5;

template <class Ordnance>
void launchOrdnance(QovBase* player, float x, float y, float z) {
  Ordnance* ordnance = new Ordnance;
  // Comes before construct, which for SuperMine is itself a replicated call on the new object.
  PlayField::registerNew(ordnance);
  ordnance->construct(player, x, y, z);
  GameController* gc = PlayField::controller();
  // announce asserts its parent, so a launch needs a controller that has layerPlayerShots.
  PlayField::announce(ordnance, gc ? gc->layerPlayerShots : nullptr);
}

}  // namespace

MissileLauncher::MissileLauncher() = default;
MissileLauncher::~MissileLauncher() = default;

void MissileLauncher::local_launch(float x, float y, float z) {
  // False in a game that is not local, so networked launches make a missile whatever the profile
  // holds.
  if (PlayField::isUnlockableActive(MINE_UNLOCKABLE))
    launchOrdnance<SuperMine>(getOwner(), x, y, z);
  else
    launchOrdnance<SuperMissile>(getOwner(), x, y, z);
  playSoundAt(static_cast<Sound*>(qov->resourceManager->find("missileLaunch")), x, y, z, 0.0f, 0.25f);
}
