/*
 * Sets up the star site as variant 1 and hands a timed list of lines to the base class, which
 * plays it.
 */
#include "effects/CutsceneMeanwhile2.h"

#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneMeanwhile2, ContextBlender);

namespace {

using CutsceneMeanwhile2Scene = CutsceneMeanwhile2;

// Start, text and duration; each line ends before the next begins, as with 20 + 4 = 24 before 25.
const CutsceneMeanwhile2Scene::Line LINES[] = {
    {2.0, TextId::CUTSCENEMEANWHILE2X1, 3.0},  {6.0, TextId::CUTSCENEMEANWHILE2X2, 3.0},
    {20.0, TextId::CUTSCENEMEANWHILE2X3, 4.0}, {25.0, TextId::CUTSCENEMEANWHILE2X4, 4.0},
    {30.0, TextId::CUTSCENEMEANWHILE2X5, 3.0}, {34.0, TextId::CUTSCENEMEANWHILE2X6, 3.0},
};

}  // namespace

CutsceneMeanwhile2::CutsceneMeanwhile2() : CutsceneStarSite({1, 4.0f, "underConstruction:0", true, 3.6f, -0.6f}) {
  glideToStar(20.0);
}

void CutsceneMeanwhile2::tickContents(double t, double dt) {
  tickLines(LINES, LENGTH, t, dt);
}
