/*
 * Gives the option pages access to the application's records and builds the parts they share.
 * settings and currentProfile dereference the application and so need it to exist, while initPage
 * accepts a null one and leaves the page without a backdrop.
 */
#include "frontend/OptionPageHelpers.h"

#include "engine/Context.h"
#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/ProfileManager.h"
#include "input/QovInput.h"

static_assert(sizeof(bool) == 1, "record flag bytes are edited as bools");

namespace optionPages {

HstRecord& settings() { return *application->hstRecord; }

ProfileData& currentProfile() { return application->profileManager->current(); }

void initPage(Context* page) {
  page->bDeleteWhenDone = 1;
  page->background = application ? application->backdrop : nullptr;
}

bool* flagOf(uint8_t& byte) {
  // Reading a bool whose byte is neither 0 nor 1 is undefined, so a 7 is rewritten as 1 in the
  // record itself. The returned pointer refers to that byte and must not outlive the record.
  if (byte != 0) byte = 1;
  return reinterpret_cast<bool*>(&byte);
}

void addBackButton(QovBase* page, int captionId) {
  // Coordinates start at the screen centre: at 1024 by 768 this is (-412, -334).
  screens::addButton<MenuItemBack>(page, float(100 - gui::screenWidth() / 2), float(50 - gui::screenHeight() / 2),
                                   captionId, CORNER_BUTTON_WIDTH);
}

MenuItemButton* addNextButton(QovBase* page, int captionId) {
  return screens::addButton<MenuItemButton>(page, float(gui::screenWidth() / 2 - 100),
                                            float(50 - gui::screenHeight() / 2), captionId, CORNER_BUTTON_WIDTH);
}

bool isKeyReleased(int key) {
  const QovInput* input = qov->input;
  return input && key > 0 && key < QovInput::KEY_COUNT && (input->prevKeys[key] & 0x80) && !(input->keys[key] & 0x80);
}

}  // namespace optionPages
