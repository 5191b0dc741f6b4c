/*
 * Shows the profiles as a clickable list and passes the player's choices to the profile manager.
 * The rows are not menu items: renderContents draws them and rowAt finds the one under the
 * pointer, so both depend on the same ROW_ constants. Selecting and deleting are each followed by
 * saveFile, while adding a player is left to the name entry.
 */
#include "frontend/ContextProfileSelect.h"

#include "engine/Qov.h"
#include "frontend/ContextProfileName.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/MenuItemBack.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "graphics/FontQuad.h"
#include "input/QovInput.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextProfileSelect, ContextMenuScreen);

namespace {
constexpr int kButtonWidth = 160;
// Eight rows end at 150 - 8 * 30 = -90, which is above this line of buttons.
constexpr float kButtonY = -128.0f;
constexpr uint32_t kCurrentColour = 0xFFFFFFFF, kOtherColour = 0xFF80C0FF;
constexpr int32_t kNameAlignment = 0x112, kMarkerAlignment = 20;
constexpr char kMarkerGlyph = 1;

}  // namespace

ContextProfileSelect::ContextProfileSelect() {
  bDeleteWhenDone = 1;
  gui::playSound("pop");
  appendChild(new GuiPanel(0.0f, 0.0f, 0.0f, screens::text(TextId::PLAYERS), 640.0f, 384.0f, true));
  pAddButton = screens::addButton<MenuItemButton>(this, -160.0f, kButtonY, TextId::ADDPLAYER, kButtonWidth);
  pDeleteButton = screens::addButton<MenuItemButton>(this, 0.0f, kButtonY, TextId::DELETEPLAYER, kButtonWidth);
  pDeleteButton->confirmQuestion = screens::text(TextId::CONFIRM);
  screens::addButton<MenuItemBack>(this, 160.0f, kButtonY, TextId::DONE, kButtonWidth);
}

ContextProfileSelect::~ContextProfileSelect() = default;

int ContextProfileSelect::rowAt(float x, float y, int profileCount) {
  if (x < ROW_LEFT || x >= ROW_RIGHT) return -1;
  for (int i = 0; i < profileCount; ++i) {
    const float top = ROW_TOP - ROW_HEIGHT * float(i);
    // Row 1 has its top at 120 and takes y above 90 up to 120. At y = 120 row 0 fails its "y >
    // 120" test, so no point belongs to two rows.
    if (y > top - ROW_HEIGHT && y <= top) return i;
  }
  return -1;
}

void ContextProfileSelect::tickContents(double time, double dt) {
  ProfileManager& profiles = *application->profileManager;
  // Both limits are refreshed before the base tick, so the buttons are handled with the current
  // profile count.
  pAddButton->bDisabled = profiles.countProfiles() >= MAX_PROFILES_SHOWN;
  pDeleteButton->bDisabled = profiles.countProfiles() <= 1;
  ContextMenuScreen::tickContents(time, dt);
  if (pAddButton->wasClicked())
    screens::open(this, new ContextProfileName(true));
  else if (pDeleteButton->wasClicked()) {
    profiles.deleteProfile(profiles.currentProfile);
    profiles.saveFile();
  }
  if (qov->input && qov->input->isMouseButtonHit()) {
    // The count is read again here because a deletion just above may have shortened the list.
    const int row = rowAt(pointer.x, pointer.y, profiles.countProfiles());
    if (row >= 0) {
      // onCurrentProfileChanged takes no argument, so the index has to be set before the call.
      profiles.currentProfile = row;
      profiles.onCurrentProfileChanged();
      profiles.saveFile();
    }
  }
}

void ContextProfileSelect::renderContents() {
  if (Context* below = screens::screenBelow(this)) below->frameRender();
  ContextMenuScreen::renderContents();
  ProfileManager& profiles = *application->profileManager;
  FontQuad* font = gui::font("fontMedium");
  // One Renderable is moved and recoloured for each row. Names are read from the profiles in each
  // frame, so additions and deletions need no list of labels kept in step.
  Renderable row;
  for (int i = 0; i < profiles.countProfiles(); ++i) {
    // Row 0 is centred at 150 - 15 = 135, the middle of the band that rowAt tests.
    const float centre = ROW_TOP - ROW_HEIGHT / 2 - ROW_HEIGHT * float(i);
    const bool bCurrent = i == profiles.currentProfile;
    row.position = Vec3(ROW_LEFT, centre, 0.0f);
    row.color = bCurrent ? kCurrentColour : kOtherColour;
    row.updateVisual();
    font->drawText(&row, kNameAlignment, profiles.profiles[i].getName());
    if (bCurrent) font->print(ROW_LEFT - 10.0f, centre, 0.0f, kCurrentColour, kMarkerAlignment, gui::glyph(kMarkerGlyph));
  }
}
