/*
 * The level is looked up afresh on each call, so a changed setting or a new pin counts from the
 * next query.
 */
#include "effects/EffectDetail.h"

#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"

int EffectDetail::pinned = -1;

int EffectDetail::level() {
  if (pinned >= 0) return pinned;
  if (application && application->hstRecord) return application->hstRecord->detail;
  return HIGH;
}

void EffectDetail::pinForTests(int value) { pinned = value < 0 ? -1 : value; }
