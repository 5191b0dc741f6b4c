/*
 * Builds a WarningStrip in a fixed colour, with its text looked up at construction.
 */
#include "effects/DangerZoneBanner.h"

#include "engine/Qov.h"
#include "language/Language.h"
#include "language/TextKeys.h"

DangerZoneBanner::DangerZoneBanner(float x, float y, float z, float radius)
    : WarningStrip(x, y, z, radius, 0xFFFFAD00, qov->language->get(TextId::DANGERZONE)) {}
