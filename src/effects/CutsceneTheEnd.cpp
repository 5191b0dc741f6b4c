/*
 * Shows a caption, a logo and rolling credits one after another from a timed table, around a
 * camera that stays at one point. The constructor jumps the camera to centreX, and the caption and
 * logo are placed at the same x, so they appear centred.
 */
#include "effects/CutsceneTheEnd.h"

#include "effects/CutsceneScript.h"
#include "frontend/ContextScroller.h"
#include "frontend/GameLogo.h"
#include "frontend/GuiHelpers.h"
#include "frontend/Starfield.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneTheEnd, ContextBlender);

namespace {

using CutsceneTheEndScene = CutsceneTheEnd;
using Script = CutsceneScript;

// Vertical centring on the font's height, added to the alignment code.
constexpr int32_t ALIGN_MIDDLE = 0x10;

// A caption or logo shown at once for `duration`, fading in and out over `fade` each.
template <class Timed>
Timed* timed(Timed* object, double duration, double fade) {
  object->delay = 0.0;
  object->duration = duration;
  object->fadeIn = fade;
  object->fadeOut = fade;
  return object;
}

const Script::Event<CutsceneTheEndScene> CUTSCENE_THE_END_EVENTS[] = {
    {2.0, 0.0,
     [](CutsceneTheEndScene& s) {
       auto* credit = new TextLabel(CutsceneTheEndScene::centreX(), 0.0f, 0.0f, Script::text(TextId::VANTREELPRESENTED),
                                    gui::font("fontMedium"), 0xFFFFFFFF);
       // OR keeps the horizontal alignment already in the label.
       credit->alignment |= ALIGN_MIDDLE;
       credit->bShadow = false;
       s.pStage->appendChild(timed(credit, 3.0, 0.5));
     }},
    {6.0, 0.0,
     [](CutsceneTheEndScene& s) {
       auto* logo = new GameLogo(true);
       logo->setPosition(CutsceneTheEndScene::centreX(), 0.0f, 0.0f);
       s.pStage->appendChild(timed(logo, 10.0, 1.0));
     }},
    {18.0, 0.0,
     [](CutsceneTheEndScene& s) {
       auto* credits = new ContextScroller;
       credits->addCredits();
       for (int i = 0; i < CutsceneTheEndScene::BLANK_ROWS; i++) credits->addLinePair("", "");
       credits->addLine(Script::text(TextId::THEEND));
       // The scroller joins the scene itself, not the stage, so it needs no centreX offset.
       s.appendChild(credits);
     }},
    {CutsceneTheEndScene::LENGTH - 2.0, 0.0, [](CutsceneTheEndScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneTheEndScene::LENGTH, 0.0, [](CutsceneTheEndScene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneTheEnd::CutsceneTheEnd() {
  pMusic = Script::music("musicTheme");
  pStage->appendChild(new Starfield(false));
  jumpCameraTo(centreX(), 0.0f);
}

// Must match the 14 half-widths of the last camera glide in CutsceneWin, or the view would jump
// between the scenes. With a half-width of 400 this is 5600.
float CutsceneTheEnd::centreX() { return Script::halves(14.0f, 0.0f).x; }

void CutsceneTheEnd::tickContents(double t, double dt) {
  Script::play(*this, CUTSCENE_THE_END_EVENTS);
  ContextCutscene::tickContents(t, dt);
}
