/*
 * Launches a purple bolt through a replaceable function pointer, whose default depends on whether
 * the bolt's header is found at build time.
 */
#include "enemies/PurpleBolts.h"

#include "enemies/BossKit.h"
#include "engine/Logger.h"

#if __has_include("weapons/BulletPurpleBolt.h")
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "weapons/BulletPurpleBolt.h"
#define QZ5_HAS_PURPLE_BOLT 1
#endif

// Initialised with a constant address, so it is already usable while other static objects are
// being constructed.
void (*PurpleBolts::launch)(float, float, float, float, float) = &PurpleBolts::launchDefault;

void PurpleBolts::launchDefault(float x, float y, float z, float angle, float speed) {
#ifdef QZ5_HAS_PURPLE_BOLT
  auto* bolt = new BulletPurpleBolt();
  QovNetwork::getActiveRole()->registerObject(bolt, 0);
  bolt->construct(x, y, z, angle, speed);
  BossKit::place(bolt, BossKit::shotLayer());
#else
  (void)x, (void)y, (void)z, (void)angle, (void)speed;
  // The static flag limits the warning to the first launch.
  static bool bWarned = false;
  if (!bWarned) qovLog("PurpleBolts::launch", "WARNING: no purple bolt class in this program; no bolt launched.");
  bWarned = true;
#endif
}
