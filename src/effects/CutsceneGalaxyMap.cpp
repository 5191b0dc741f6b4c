/*
 * Builds a route from a table of map points and gives each stage a distance along it, so that a
 * stage number can be turned into a position, a heading or a name. The constructor must finish the
 * route before it stores the last distance, which is the route's total length.
 */
#include "effects/CutsceneGalaxyMap.h"

#include "effects/GalaxyBackdrop.h"
#include "engine/Qov.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {

struct CutsceneGalaxyMapRoutePoint {
  float x, y, hx, hy;  // map point and its handle point
};

constexpr float MAP_SCALE = 3.125f;

constexpr CutsceneGalaxyMapRoutePoint CUTSCENE_GALAXY_MAP_ROUTE[] = {
    {100, 75, 79, 91},     {37, 60, 48, 33},     {106, 56, 58, 86},     {15, -17, -29, -23},
    {7, 50, 65, 58},       {47, -21, 17, -32},   {-10, -43, -33, -12},  {-100, 10, -114, 70},
    {-54, 32, -93, -3},    {-11, 63, 38, 31},    {-62, -8, -72, 26},    {11, 13, 52, 2},
    {71, 18, 100, -3},     {82, -57, 54, -24},   {-4, -68, -23, -25},   {-50, -83, -11, -85},
    {-96.8f, -62.72f, -133, -133},
};

constexpr float STOPS[] = {0, 0, 734, 1095, 1775, 2120, 2400, 3000, 3500, 3940, 4420, 4720};

}  // namespace

CutsceneGalaxyMap::CutsceneGalaxyMap() {
  pStage->appendChild(new GalaxyBackdrop);
  for (const CutsceneGalaxyMapRoutePoint& p : CUTSCENE_GALAXY_MAP_ROUTE) {
    Vec3 point(p.x * MAP_SCALE, p.y * MAP_SCALE, 0.0f);
    // The table holds the handle as a map point, the path takes it as an offset. The first row
    // gives the point (312.5, 234.375) and the handle (-65.625, 50).
    Vec3 handle((p.hx - p.x) * MAP_SCALE, (p.hy - p.y) * MAP_SCALE, 0.0f);
    route.addPoint(point, handle);
  }
  for (int i = 0; i < STAGES; i++) stopDistance[i] = STOPS[i];
  // Stage 12 sits at the very end of the route, so its distance follows any change to the points;
  // the others are fixed numbers.
  stopDistance[STAGES] = route.totalLength;
}

CutsceneGalaxyMap::~CutsceneGalaxyMap() = default;

void CutsceneGalaxyMap::tickContents(double time, double dt) { ContextCutscene::tickContents(time, dt); }

void CutsceneGalaxyMap::renderContents() { ContextCutscene::renderContents(); }

Vec3 CutsceneGalaxyMap::stagePosition(int stage, float* angle) const {
  Vec3 at;
  route.evaluate(at, stopDistance[stage], angle);
  return at;
}

std::string CutsceneGalaxyMap::stageName(int stage) {
  static const int KEYS[STAGES] = {
      TextId::PLANETNAME1, TextId::PLANETNAME2, TextId::PLANETNAME3,  TextId::PLANETNAME4,
      TextId::PLANETNAME5, TextId::PLANETNAME6, TextId::PLANETNAME7,  TextId::PLANETNAME8,
      TextId::PLANETNAME9, TextId::PLANETNAME10, TextId::PLANETNAME11, TextId::PLANETNAME12};
  // Stages count from 1 and the table from 0; a stage outside 1..12 would read past the table.
  return qov->language->get(KEYS[stage - 1]);
}
