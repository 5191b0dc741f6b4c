/*
 * Lays out two columns of items that receive pointers to the settings record's own fields, so this
 * class copies no values back. A table drives the key bindings, and the static builder that reads
 * it also serves the second player's page. The tick watches only the button to that page, while
 * onExit() passes the finished settings on.
 */
#include "frontend/ContextControlsOptions.h"

#include "engine/Qov.h"
#include "frontend/ContextControls2Options.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/MenuItemKeyBinding.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/OptionPageHelpers.h"
#include "graphics/TextLabel.h"
#include "input/QovInput.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextControlsOptions, ContextMenuScreen);

using namespace optionPages;

namespace {
constexpr uint32_t kDisabledColour = 0xFF406080;

struct Binding {
  int captionId;
  int action;  // HstRecord key index of the first player; the second player's follows it
  float y;
};
constexpr Binding kBindings[] = {
    {TextId::CONTROLSUP, HstRecord::KEY_UP, 150.0f},       {TextId::CONTROLSDOWN, HstRecord::KEY_DOWN, 100.0f},
    {TextId::CONTROLSLEFT, HstRecord::KEY_LEFT, 50.0f},    {TextId::CONTROLSRIGHT, HstRecord::KEY_RIGHT, 0.0f},
    {TextId::CONTROLSFIRE, HstRecord::KEY_FIRE, -50.0f},   {TextId::CONTROLSALTFIRE, HstRecord::KEY_MISSILE, -100.0f},
};

MenuItemKeyBinding* addBinding(QovBase* page, float x, float y, int captionId, int32_t* field, int captionLocation) {
  auto* item = addItem<MenuItemKeyBinding>(page, x, y, captionId, TextId::CONTROLSHINT, field);
  item->setWidth(ContextControlsOptions::ITEM_WIDTH);
  item->captionLocation = captionLocation;
  return item;
}
}  // namespace

void ContextControlsOptions::addPlayerBindings(QovBase* page, float x, int player, int captionLocation) {
  HstRecord& record = settings();
  // The offset relies on each action's two slots being neighbours: for player 1 the fire row binds
  // keyBindings[KEY_FIRE + 1]. A player other than 0 or 1 would reach beyond the pair.
  for (const Binding& binding : kBindings)
    addBinding(page, x, binding.y, binding.captionId, &record.keyBindings[binding.action + player], captionLocation);
}

ContextControlsOptions::ContextControlsOptions() {
  initPage(this);
  screens::addTitle(this, TextId::CONTROLS);
  HstRecord& record = settings();
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  // Items are centred on these positions. On a screen 1024 wide the columns stand at -366 and 366,
  // and an item 192 wide then leaves 146 - 96 = 50 units to the screen edge.
  const float left = COLUMN_INSET - float(halfW), right = float(halfW) - COLUMN_INSET;
  // Captions of the left column go to the right and those of the right column to the left, so both
  // face the middle.
  addPlayerBindings(this, left, 0, MenuItem::CAPTION_RIGHT);
  addBinding(this, right, 150.0f, TextId::CONTROLSCHAT, &record.keyBindings[HstRecord::KEY_CHAT],
             MenuItem::CAPTION_LEFT);
  // Without an input object there are no key names, and the label stays empty.
  const std::string escapeName = qov->input ? qov->input->keyNames[MenuItemKeyBinding::KEY_ESCAPE] : "";
  addFixedControl(right, 100.0f, TextId::CONTROLSINGAMEMENU, TextId::CONTROLSINGAMEMENUHINT, escapeName);
  addFixedControl(right, 50.0f, TextId::CONTROLSEMERGENCY, TextId::CONTROLSEMERGENCYHINT,
                  screens::text(TextId::CONTROLSEMERGENCYCOMBO));
  auto* sensitivity = addItem<MenuItemTextSelector>(this, right, -50.0f, TextId::SENSITIVITY, TextId::SENSITIVITYHINT,
                                                    &record.controlSensitivity, 0, 4,
                                                    int32_t(TextId::ENUMSENSITIVITY0));
  sensitivity->setWidth(ITEM_WIDTH);
  // The check box ends where the column's other items end, so that its long caption has the
  // column's room as well as the middle's.
  const float swapX = right + float(ITEM_WIDTH - MenuItemCheckbox::WIDTH) / 2;
  addItem<MenuItemCheckbox>(this, swapX, -100.0f, TextId::CONTROLSSWAPMOUSE, TextId::CONTROLSSWAPMOUSEHINT,
                            flagOf(record.bSwapMouseButtons));
  pPlayer2Button = screens::addButton<MenuItemButton>(this, right, float(50 - halfH), TextId::CONTROLS2DOTS);
  addBackButton(this);
}

ContextControlsOptions::~ContextControlsOptions() = default;

// The item is disabled so that it cannot be operated, which is why the explanation goes into
// disabledHint and the ordinary hint is NULL_TEXT. The key's name is a separate label laid over
// the item at the same position, in a dimmed colour.
void ContextControlsOptions::addFixedControl(float x, float y, int captionId, int hintId, const std::string& keyText) {
  auto* item = addItem<MenuItem>(this, x, y, captionId, TextId::NULL_TEXT);
  item->setWidth(ITEM_WIDTH);
  item->bDisabled = 1;
  item->disabledHint = screens::text(hintId);
  auto* label = new TextLabel(x, y, 0.0f, keyText, gui::font("fontMedium"), kDisabledColour);
  label->alignment = screens::ALIGN_TITLE;
  appendChild(label);
}

void ContextControlsOptions::onExit(bool bFinal) {
  ContextMenuScreen::onExit(bFinal);
  // The second player's page has no exit handler of its own; its bindings lie in the same record,
  // which is applied here.
  if (bFinal) applySettings();
}

void ContextControlsOptions::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  if (pPlayer2Button->wasClicked()) screens::open(this, new ContextControls2Options);
}
