/*
 * Sets a chained emitter up with plasma damage, sounds and visuals; the arc and flares are built
 * only outside the server role.
 */
#include "weapons/BulletPlasma.h"

#include "effects/PlasmaArc.h"
#include "net/ClientScope.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletPlasma, BulletChained);

BulletPlasma::BulletPlasma() {
  damageKind = KIND_PLASMA;
  damage = 100;
  setSounds("plasmaMiss", "plasmaHit");
  ClientScope scope;
  if (!scope.isServer) makeVisuals(new PlasmaArc, "flareSmall:0", 0xffff80ff);
}

BulletPlasma::~BulletPlasma() = default;
