/*
 * Builds a page of items bound to the addresses of fields in the settings record, so a change
 * lands in the record at once and no copying back is needed. The final exit then has the settings
 * applied.
 */
#include "frontend/ContextSoundOptions.h"

#include "frontend/Global.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/MenuItemVolumeBar.h"
#include "frontend/OptionPageHelpers.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextSoundOptions, ContextMenuScreen);

using namespace optionPages;

ContextSoundOptions::ContextSoundOptions() {
  initPage(this);
  screens::addTitle(this, TextId::SOUND);
  HstRecord& record = settings();
  // The value runs from 0 to 2, and the last argument is the text for 0. The texts for 1 and 2
  // must follow it directly.
  addItem<MenuItemTextSelector>(this, 64.0f, 100.0f, TextId::SOUNDQUALITY, TextId::SOUNDQUALITYHINT,
                                &record.soundQuality, 0, 2, int32_t(TextId::ENUMSOUNDQUALITY0));
  soundVolumeItem = addItem<MenuItemVolumeBar>(this, 64.0f, 50.0f, TextId::SOUNDVOLUME, TextId::NULL_TEXT,
                                               &record.soundVolume, 0, VOLUME_MAX);
  musicVolumeItem = addItem<MenuItemVolumeBar>(this, 64.0f, 0.0f, TextId::MUSICVOLUME, TextId::NULL_TEXT,
                                               &record.musicVolume, 0, VOLUME_MAX);
  addItem<MenuItemCheckbox>(this, -39.0f, -50.0f, TextId::INGAMEMUSIC, TextId::INGAMEMUSICHINT,
                            flagOf(record.bInGameMusic));
  addBackButton(this);
}

ContextSoundOptions::~ContextSoundOptions() = default;

void ContextSoundOptions::onExit(bool bFinal) {
  ContextMenuScreen::onExit(bFinal);
  // A temporary exit skips this; the changed values are already in the record and wait for the
  // final one.
  if (bFinal) applySettings();
}
