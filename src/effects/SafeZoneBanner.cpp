/*
 * Fills in a warning strip with green and the translated text; qov->language must exist by then.
 */
#include "effects/SafeZoneBanner.h"

#include "engine/Qov.h"
#include "language/Language.h"
#include "language/TextKeys.h"

SafeZoneBanner::SafeZoneBanner(float x, float y, float z, float radius)
    : WarningStrip(x, y, z, radius, 0xFF00FF00, qov->language->get(TextId::SAFEZONE)) {}
