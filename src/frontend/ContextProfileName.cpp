/*
 * Runs the name entry in a fixed order each tick: typed characters go into nameBuffer, the label
 * is redrawn, then OK and Return are tested. nameBuffer keeps the raw text, and a trimmed copy
 * made each tick decides both whether OK is enabled and what the profile is called. Accepting
 * creates the profile, saves the records and ends the screen through bDone.
 */
#include "frontend/ContextProfileName.h"

#include <cmath>

#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemTextEntry.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "input/QovInput.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextProfileName, ContextMenuScreen);

namespace {
std::string allowedNameChars() {
  std::string chars = " ";
  for (char c = 0x21; c <= 0x7D; ++c)
    if (c != '`') chars += c;
  return chars;
}
constexpr int32_t kLabelAlignment = 0x102;
constexpr double kCursorRate = 8.0;
}  // namespace

const std::string ContextProfileName::kAllowedNameChars = allowedNameChars();

ContextProfileName::ContextProfileName(bool bCancellable) {
  bEscapeEnds = bCancellable ? 1 : 0;
  bDeleteWhenDone = 1;
  gui::playSound("pop");
  appendChild(new GuiPanel(0.0f, 0.0f, 0.0f, screens::text(TextId::ENTERYOURNAME), 640.0f, 256.0f, true));
  pNameLabel = new TextLabel(0.0f, 50.0f, 0.0f, "", gui::font("fontLarge"), 0xFFFFFFFF);
  pNameLabel->bShadow = false;
  pNameLabel->alignment = kLabelAlignment;
  appendChild(pNameLabel);
  pOkButton = new MenuItemButton(0.0f, -80.0f, 0.0f, screens::text(TextId::OK), "");
  pOkButton->setWidth(160);
  appendChild(pOkButton);
}

ContextProfileName::~ContextProfileName() = default;

std::string ContextProfileName::trimName(const std::string& text) {
  static const char kBlanks[] = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  // For text of blanks alone, first is npos and substr would throw. Otherwise " Al " gives first 1
  // and last 2, so substr(1, 2) yields "Al".
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

void ContextProfileName::edit(char c) {
  if (c == CHAR_BACKSPACE) {
    // pop_back on an empty string is undefined, so Backspace is ignored then, without a sound.
    if (nameBuffer.empty()) return;
    nameBuffer.pop_back();
    gui::playSoundAt("pop", 2.0f);
  } else if (c != 0 && nameBuffer.size() < MAX_NAME_LENGTH &&
             MenuItemTextEntry::accepts(kAllowedNameChars, pNameLabel->font, c)) {
    // The limit counts the raw buffer, including blanks that are trimmed later. At 15 characters
    // further input is dropped silently.
    gui::playSound("pop");
    nameBuffer += c;
  }
}

void ContextProfileName::updateLabel(double time) {
  // floor(time * 8) changes parity every 1/8 second, so the cursor blinks four times a second.
  const bool bCursor = int64_t(std::floor(time * kCursorRate)) % 2 == 0;
  pNameLabel->text = bCursor ? nameBuffer + "_" : nameBuffer;
  // The width is measured without the cursor; otherwise the centred name would jump sideways with
  // each blink.
  const int width = pNameLabel->font->measureText(nameBuffer, nullptr).width;
  pNameLabel->position.x = float(-(width / 2));
  pNameLabel->updateVisual();
}

void ContextProfileName::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  const QovInput* input = qov->input;
  MenuItemTextEntry::takeTypedCharacters(input, input ? input->getKeyHit() : 0, typedThisFrame);
  bool bReturn = false;
  // The whole batch is applied before Return takes effect, so letters typed in the same frame
  // still reach the name.
  for (char c : typedThisFrame) {
    edit(c);
    bReturn = bReturn || c == CHAR_RETURN;
  }
  updateLabel(time);
  const std::string name = trimName(nameBuffer);
  pOkButton->bDisabled = name.empty() ? 1 : 0;
  // Leaving here also makes Return do nothing while the trimmed name is empty.
  if (pOkButton->bDisabled) return;
  const bool bOkPressed = pOkButton->isPointerInside() && qov->input && qov->input->isMouseButtonHit();
  if (!bOkPressed && !bReturn) return;
  application->profileManager->createProfile(name);
  application->hstRecord->bInGameHelp = 1;
  saveUserRecords();
  bDone = 1;
}

void ContextProfileName::renderContents() {
  // The screen beneath is drawn first so that the panel covers it.
  if (Context* below = screens::screenBelow(this)) below->frameRender();
  ContextMenuScreen::renderContents();
}
