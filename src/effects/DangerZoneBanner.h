#pragma once
// "DANGER ZONE!" in amber round a zone that is about to be hit.
#include "effects/WarningStrip.h"

class DangerZoneBanner : public WarningStrip {
public:
  DangerZoneBanner(float x, float y, float z, float radius);
};
