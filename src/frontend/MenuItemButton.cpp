/*
 * Turns a mouse press into onClick, either at once or through a message box whose answer comes
 * back in confirmAnswer. tick polls that field, so the click follows in a later step than the
 * press that opened the box.
 */
#include "frontend/MenuItemButton.h"

#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GuiHelpers.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"

MenuItemButton::MenuItemButton(float x, float y, float z, std::string caption, std::string hint)
    : MenuItem(x, y, z, std::move(caption), std::move(hint)) {
  setFrameTexture(static_cast<Texture*>(qov->resourceManager->find("gui-game-button", true)), 25, 0, 0, 25);
  setWidth(256);
  captionLocation = CAPTION_CENTRE;
}

MenuItemButton::~MenuItemButton() = default;

void MenuItemButton::tick(double t, double dt) {
  // Runs first because it refreshes bHovered, which the press test below reads.
  MenuItem::tick(t, dt);
  if (!bDisabled && bHovered && qov->input && qov->input->isMouseButtonHit()) {
    if (confirmQuestion.empty())
      onClick();
    else
      askConfirmation();
  }
  // Resetting to -1 makes one "yes" click only once; an answer of 1 does nothing.
  if (confirmAnswer == 0) {
    onClick();
    confirmAnswer = -1;
  }
}

void MenuItemButton::askConfirmation() {
  ContextManager* root = gui::rootContextOf(this);
  if (!root) return;
  ContextMessageBox* box = new ContextMessageBox;
  box->title.clear();
  box->text = confirmQuestion;
  box->firstButtonText = qov->language->get(TextId::YES);
  box->secondButtonText = qov->language->get(TextId::NO);
  // The box writes through this pointer, so the button must still exist when the question is
  // answered.
  box->pResult = &confirmAnswer;
  box->build();
  root->addContext(box);
}
