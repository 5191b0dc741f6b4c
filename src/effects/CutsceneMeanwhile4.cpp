/*
 * Shows variant 3 of the star with music of its own, and passes its lines and length to the base
 * class each tick.
 */
#include "effects/CutsceneMeanwhile4.h"

#include "effects/CutsceneScript.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneMeanwhile4, ContextBlender);

namespace {

using Scene = CutsceneMeanwhile4;

// The first line waits for the 10 s glide; the last ends at 43 s, 4 s before LENGTH.
const Scene::Line LINES[] = {
    {10.0, TextId::CUTSCENEMEANWHILE4X1, 3.0}, {14.0, TextId::CUTSCENEMEANWHILE4X2, 3.0},
    {18.0, TextId::CUTSCENEMEANWHILE4X3, 4.0}, {23.0, TextId::CUTSCENEMEANWHILE4X4, 3.0},
    {27.0, TextId::CUTSCENEMEANWHILE4X5, 3.0}, {31.0, TextId::CUTSCENEMEANWHILE4X6, 3.0},
    {35.0, TextId::CUTSCENEMEANWHILE4X7, 3.0}, {40.0, TextId::CUTSCENEMEANWHILE4X8, 3.0},
};

}  // namespace

CutsceneMeanwhile4::CutsceneMeanwhile4() : CutsceneStarSite({3, -2.0f, "grandOpening:0", false, -2.4f, -0.6f}) {
  pMusic = CutsceneScript::music("musicZidi");
  glideToStar(10.0);
}

void CutsceneMeanwhile4::tickContents(double t, double dt) {
  tickLines(LINES, LENGTH, t, dt);
}
