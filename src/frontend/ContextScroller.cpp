/*
 * Lays out text lines as labels under one parent node and moves them upward in each tick.
 * nextLineY is the shared layout position: a line is placed there and then lowers it, so lines
 * rise in the order in which they were added. The tick derives each label's opacity from its
 * height in the camera's view and marks it dead once it is well past the top.
 */
#include "frontend/ContextScroller.h"

#include "engine/Camera.h"
#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/remapClamped.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {
// The settings record's detail option; the full look without an application.
int detailLevel() { return application && application->hstRecord ? application->hstRecord->detail : 1; }

// A negative id stands for an empty column; addCredits uses -1 that way.
std::string text(int id) { return id < 0 ? std::string() : std::string(qov->language->get(id)); }
}  // namespace

ContextScroller::ContextScroller() : nextLineY(32.0f - float(gui::screenHeight() / 2)) {
  bDeleteWhenDone = 1;
  camera->eye.y = -float(gui::screenHeight() / 2);
  camera->tick(0.0, 0.0);
  // Add nothing but TextLabels to this node, because tickContents casts its children to that type
  // without a check.
  lines = new QovBase;
  appendChild(lines);
}

ContextScroller::~ContextScroller() = default;

void ContextScroller::addLine(const std::string& line) {
  FontQuad* large = gui::font("fontLarge");
  struct Layer {
    float z;
    uint32_t colour;
    bool bShadow;
  };
  // The eye lies at negative z, so z = 10 is the farthest layer. The grey copies come first and
  // the white one at z = 0 stands in front.
  for (const Layer& layer : {Layer{10.0f, 0xFFC0C0C0, true}, Layer{5.0f, 0xFF808080, true}, Layer{0.0f, 0xFFFFFFFF, false}}) {
    TextLabel* label = new TextLabel(0.0f, nextLineY, layer.z, line, large, layer.colour);
    label->bShadow = layer.bShadow;
    lines->appendChild(label);
  }
  // A font with a maxHeight of 40 gives a step of 46.
  nextLineY -= 1.15f * float(large->maxHeight);
}

void ContextScroller::addLinePair(const std::string& left, const std::string& right) {
  // Detail 0 leaves out the grey layer, which halves the labels for these lines.
  if (detailLevel() >= 1) addLabel(left, right, 5.0f, 0xFF808080);
  addLabel(left, right, 0.0f, 0xFFFFFFFF);
  // addLabel leaves nextLineY alone, so both layers share one height and the step is taken once
  // here.
  nextLineY -= 1.15f * float(gui::font("fontMedium")->maxHeight);
}

void ContextScroller::addLabel(const std::string& left, const std::string& right, float z, uint32_t colour) {
  FontQuad* medium = gui::font("fontMedium");
  TextLabel* label = nullptr;
  if (right.empty()) {
    label = new TextLabel(0.0f, nextLineY, z, left, medium, colour);
    if (!left.empty()) label->alignment = 4;
  } else {
    // The text has six spaces between its columns, and w covers the left column plus three of
    // them. With a left text 90 wide and spaces of 5, w is 105 and the gap runs from -15 to 15,
    // centred on x = 0.
    float w = float(medium->measureText(left + "   ", nullptr).width);
    label = new TextLabel(-w, nextLineY, z, left + "      " + right, medium, colour);
    label->alignment = 18;
  }
  label->bShadow = false;
  lines->appendChild(label);
}

void ContextScroller::addCredits() {
  using namespace TextId;
  const std::string blank;
  addLine(text(GLORBIX));
  addLinePair(text(TAMUVARCAPS), blank);
  addLinePair(blank, blank);
  addLinePair(text(COPYRIGHT), blank);
  addLinePair(blank, blank);
  addLinePair(text(CREDITS1A1), text(CREDITS1B));
  addLinePair(text(CREDITS1A2), text(CREDITS1B));
  // Pairs with -1 leave the left column empty, so further names stand below the first under the
  // same heading.
  const int pairs[][2] = {{CREDITS1A3, CREDITS1B}, {CREDITS2A, CREDITS2B1}, {CREDITS3A, CREDITS3B},
                          {CREDITS4A, CREDITS4B},  {CREDITS5A, CREDITS5B1}, {-1, CREDITS5B2},
                          {-1, CREDITS5B3},        {-1, CREDITS5B4},        {CREDITS6A, CREDITS6B},
                          {CREDITS10A, CREDITS10B1}};
  for (const auto& pair : pairs) addLinePair(text(pair[0]), text(pair[1]));
  // This relies on the ids from CREDITS10B2 to CREDITS10B44 being consecutive.
  for (int id = CREDITS10B2; id <= CREDITS10B44; ++id) addLinePair(blank, text(id));
}

void ContextScroller::tickContents(double time, double dt) {
  QovBase::tick(time, dt);
  // Half the visible height at the depth of the text: with eye.z at -512 on a 1024 by 768 screen,
  // h is 384.
  const float h = -camera->eye.z * float(gui::screenHeight()) / float(gui::screenWidth());
  const float top = camera->lookAt.y + h, bottom = camera->lookAt.y - h;
  for (BasicLink* node = lines->firstChild; node; node = node->next) {
    TextLabel* label = static_cast<TextLabel*>(node);
    if (label->bDead) continue;
    label->position = label->position + velocity * float(dt);
    label->updateVisual();
    float y = label->position.y;
    float alpha = 255.0f;
    // Opacity falls from 255 to 0 over the last 128 units below the top; with top at 384, a label
    // at 320 is half faded. At the other end it is 0 up to 32 units above the bottom and full from
    // 160.
    if (y > top - 128.0f)
      alpha = remapClamped(0.0f, 255.0f, top, top - 128.0f, y);
    else if (y < bottom + 160.0f)
      alpha = remapClamped(0.0f, 255.0f, bottom + 32.0f, bottom + 160.0f, y);
    label->color.setA(uint32_t(int32_t(alpha)));
    label->bHidden = int32_t(alpha) == 0 ? 1 : 0;
    // The label has been invisible since it reached the top, so removing it 64 units later cannot
    // be seen.
    if (y - 64.0f > top) label->bDead = 1;
  }
}
