/*
 * Fills one centred column through the first controls page's static builder, passing player 1 so
 * that each item binds the second player's key slot in the settings record.
 */
#include "frontend/ContextControls2Options.h"

#include "frontend/ContextControlsOptions.h"
#include "frontend/MenuItem.h"
#include "frontend/OptionPageHelpers.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextControls2Options, ContextMenuScreen);

ContextControls2Options::ContextControls2Options() {
  optionPages::initPage(this);
  screens::addTitle(this, TextId::CONTROLS2);
  ContextControlsOptions::addPlayerBindings(this, 0.0f, 1, MenuItem::CAPTION_LEFT);
  optionPages::addBackButton(this);
}

ContextControls2Options::~ContextControls2Options() = default;
