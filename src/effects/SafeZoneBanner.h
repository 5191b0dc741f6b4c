#pragma once
// "SAFE ZONE" in green round a zone where the players are safe.
#include "effects/WarningStrip.h"

class SafeZoneBanner : public WarningStrip {
public:
  SafeZoneBanner(float x, float y, float z, float radius);
};
