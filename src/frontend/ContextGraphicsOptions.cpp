/*
 * Places the detail selector on the left of the screen and a panel of advanced settings on the
 * right, with each item bound to a field of the settings record. The check boxes come from a table
 * that names record fields by member pointer. Edits collect in the record while the page is open,
 * and the page has them applied once, on its final exit.
 */
#include "frontend/ContextGraphicsOptions.h"

#include <algorithm>

#include "engine/Qov.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/OptionPageHelpers.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextGraphicsOptions, ContextMenuScreen);

using namespace optionPages;

namespace {
constexpr float kPanelSize = 384.0f;
constexpr int kItemWidth = 160;
constexpr int32_t kHighestMode = 3;  // 1024 x 768
// These bounds and the step offer 21 limits: 25, 30 and so on up to 125.
constexpr int kFpsMin = 25, kFpsMax = 125, kFpsStep = 5;

struct DisplayFlag {
  int captionId, hintId;
  uint8_t HstRecord::*field;
  float y;
};
// Rows are 50 units apart. The panel, centred at y = 0 and 384 high, reaches down to -192, so
// another row at -190 would sit on its border.
constexpr DisplayFlag kDisplayFlags[] = {
    {TextId::FULLSCREEN, TextId::FULLSCREENHINT, &HstRecord::bFullScreen, 10.0f},
    {TextId::VSYNC, TextId::VSYNCHINT, &HstRecord::bVSync, -40.0f},
    {TextId::BILINEARFILTER, TextId::BILINEARFILTERHINT, &HstRecord::bBilinearFilter, -90.0f},
    {TextId::SHOWFPS, TextId::SHOWFPSHINT, &HstRecord::bShowFps, -140.0f},
};
}  // namespace

ContextGraphicsOptions::ContextGraphicsOptions() {
  initPage(this);
  screens::addTitle(this, TextId::GRAPHICS);
  HstRecord& record = settings();
  const float quarterW = float(gui::screenWidth() / 4);
  auto* detail =
      addItem<MenuItemTextSelector>(this, -quarterW, 0.0f, TextId::DETAIL, TextId::DETAILHINT, &record.detail, 0, 1,
                                    int32_t(TextId::ENUMDETAIL0));
  detail->captionLocation = MenuItem::CAPTION_ABOVE;
  appendChild(new GuiPanel(quarterW, 0.0f, 0.0f, screens::text(TextId::ADVANCEDOPTIONS), kPanelSize, kPanelSize, false));
  // 320 x 240 only while the debug mode is unlocked; the desktop size (4), which the record
  // may hold, is not offered: the item shows and keeps a mode it offers.
  const int32_t lowestMode = qov->bDebugLocked ? 1 : 0;
  // The clamp writes to the record itself, so merely opening the page can change the stored mode:
  // 4 becomes 3, and 0 becomes 1 while the debug mode is locked.
  record.videoMode = std::clamp(record.videoMode, lowestMode, kHighestMode);
  videoModeItem = addItem<MenuItemTextSelector>(this, quarterW + 80.0f, 110.0f, TextId::VIDEOMODE,
                                                TextId::VIDEOMODEHINT, &record.videoMode, lowestMode, kHighestMode,
                                                int32_t(TextId::ENUMVIDEOMODES0));
  videoModeItem->setWidth(kItemWidth);
  auto* fps = addItem<MenuItemSpinner>(this, quarterW + 80.0f, 60.0f, TextId::MAXIMUMFPS, TextId::MAXIMUMFPSHINT,
                                       &record.maxFps, kFpsMin, kFpsMax, kFpsStep);
  fps->setWidth(kItemWidth);
  for (const DisplayFlag& flag : kDisplayFlags)
    addItem<MenuItemCheckbox>(this, quarterW + 25.0f, flag.y, flag.captionId, flag.hintId, flagOf(record.*flag.field));
  addBackButton(this);
}

ContextGraphicsOptions::~ContextGraphicsOptions() = default;

void ContextGraphicsOptions::onExit(bool bFinal) {
  ContextMenuScreen::onExit(bFinal);
  if (bFinal) applySettings();
}
