/*
 * Small building blocks for menu screens: labels are created, set up and appended to the given
 * screen, and new screens are looked up by name and put on the stack. The returned labels are
 * already appended, so callers use the pointer only for further changes.
 */
#include "frontend/ScreenHelpers.h"

#include "engine/Context.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/RuntimeClassManager.h"
#include "frontend/ContextManager.h"
#include "frontend/GuiHelpers.h"
#include "graphics/TextLabel.h"
#include "language/Language.h"

namespace screens {

std::string text(int id) { return qov->language->get(id); }

std::string textWith(int id, const std::string& value) {
  std::string result = text(id);
  size_t at = result.find("%s");
  // A text without "%s" comes back unchanged and the value is dropped.
  if (at != std::string::npos) result.replace(at, 2, value);
  return result;
}

TextLabel* addTitle(QovBase* screen, int id, int32_t alignment) {
  auto* title = new TextLabel(0.0f, float(gui::screenHeight() / 2 - 50), 0.0f, text(id), gui::font("fontLarge"),
                              0xFFFFFFFF);
  title->alignment = alignment;
  screen->appendChild(title);
  return title;
}

TextLabel* addHint(QovBase* screen, float x, float y, const std::string& hint) {
  auto* label = new TextLabel(x, y, 0.0f, hint, gui::font("fontSmall"), HINT_COLOUR);
  label->alignment = ALIGN_START;
  label->bShadow = false;
  screen->appendChild(label);
  return label;
}

// Takes over the screen in either case: after false the caller's pointer is no longer valid.
bool open(QovBase* from, Context* screen) {
  ContextManager* root = from ? gui::rootContextOf(from) : nullptr;
  if (!root || !screen) {
    delete screen;
    return false;
  }
  root->addContext(screen);
  return true;
}

Context* createByName(const char* className) {
  RuntimeClass* record = RuntimeClassManager::getInstance()->findByHash(hashString(className));
  // The class test is what makes the downcast to Context below valid.
  if (!record || !record->isDerivedFrom(&Context::classRecord) || !record->factory) {
    qovLog("screens::createByName", "WARNING: The screen '%s' does not exist.", className);
    return nullptr;
  }
  return static_cast<Context*>(static_cast<QovBase*>(record->createObject()));
}

// The cast is unchecked, so the sibling before the screen must itself be a Context.
Context* screenBelow(Context* screen) {
  BasicLink* below = screen->prev;
  return below ? static_cast<Context*>(QovBase::fromLink(below)) : nullptr;
}

}  // namespace screens
