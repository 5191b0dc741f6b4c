/*
 * Builds two check boxes on pointers to the settings record's own flags, so the page has no values
 * to copy back and needs neither a tick nor an exit handler of its own.
 */
#include "frontend/ContextGameplayOptions.h"

#include "frontend/HstRecord.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/OptionPageHelpers.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextGameplayOptions, ContextMenuScreen);

using namespace optionPages;

ContextGameplayOptions::ContextGameplayOptions() {
  initPage(this);
  screens::addTitle(this, TextId::GAMEPLAY);
  HstRecord& record = settings();
  addItem<MenuItemCheckbox>(this, 0.0f, 0.0f, TextId::TUTORIAL, TextId::TUTORIALHINT, flagOf(record.bInGameHelp));
  addItem<MenuItemCheckbox>(this, 0.0f, -50.0f, TextId::ALLOWCHEATS, TextId::ALLOWCHEATSHINT,
                            flagOf(record.bAllowCheats));
  addBackButton(this);
}

ContextGameplayOptions::~ContextGameplayOptions() = default;
