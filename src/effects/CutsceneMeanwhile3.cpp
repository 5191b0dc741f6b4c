/*
 * Uses the same layout as the variant 1 scene with variant 2 of the star, and leaves the playing
 * of its lines to the base class.
 */
#include "effects/CutsceneMeanwhile3.h"

#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneMeanwhile3, ContextBlender);

namespace {

using CutsceneMeanwhile3Scene = CutsceneMeanwhile3;

// Starts must leave room for the durations: the line at 33 s lasts 4 s and ends a second before
// the one at 38 s.
const CutsceneMeanwhile3Scene::Line CUTSCENE_MEANWHILE3_LINES[] = {
    {2.0, TextId::CUTSCENEMEANWHILE3X1, 3.0},  {6.0, TextId::CUTSCENEMEANWHILE3X2, 3.0},
    {20.0, TextId::CUTSCENEMEANWHILE3X3, 3.0}, {24.0, TextId::CUTSCENEMEANWHILE3X4, 3.0},
    {28.0, TextId::CUTSCENEMEANWHILE3X5, 4.0}, {33.0, TextId::CUTSCENEMEANWHILE3X6, 4.0},
    {38.0, TextId::CUTSCENEMEANWHILE3X7, 3.0},
};

}  // namespace

CutsceneMeanwhile3::CutsceneMeanwhile3() : CutsceneStarSite({2, 4.0f, "underConstruction:0", true, 3.6f, -0.6f}) {
  glideToStar(20.0);
}

void CutsceneMeanwhile3::tickContents(double t, double dt) {
  tickLines(CUTSCENE_MEANWHILE3_LINES, LENGTH, t, dt);
}
