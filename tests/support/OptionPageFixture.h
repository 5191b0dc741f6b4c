#pragma once
// The menu-screen fixture with the pictures the option, career and network-wizard pages fetch
// (language flags, crosshair, percentage bar, explosion particles), and the texts and items a
// page shows, read back from its children.
#include <SDL.h>

#include <string>
#include <vector>

#include "frontend/MenuItem.h"
#include "graphics/TextLabel.h"
#include "support/MenuScreenFixture.h"

class OptionPageFixture : public MenuScreenFixture {
protected:
  OptionPageFixture() {
    addTexture("languageFlags", makeGlyphTexture(8, 64, 40));
    addTexture("crosshair", makeGlyphTexture(1, 32, 32));
    addTexture("percentageBar", makeGlyphTexture(2, 256, 20));
    addTexture("explosion", makeGlyphTexture(16, 16, 16));
    makeProfiles({"Ada"});
    // Leaving a page applies the settings; the fixture's window stays a window.
    settings().bFullScreen = 0;
  }

  // The children of an object of class T (a plain C++ kind test: widgets are not registered).
  template <class T>
  static std::vector<T*> childrenOf(QovBase* parent) {
    std::vector<T*> found;
    for (BasicLink* link = parent->firstChild; link; link = link->next)
      if (auto* child = dynamic_cast<T*>(QovBase::fromLink(link))) found.push_back(child);
    return found;
  }
  // The item whose caption is that text; null when none.
  template <class T = MenuItem>
  static T* itemCaptioned(QovBase* parent, const std::string& caption) {
    for (T* item : childrenOf<T>(parent))
      if (item->caption == caption) return item;
    return nullptr;
  }
  static std::vector<std::string> labelTexts(QovBase* parent) {
    std::vector<std::string> texts;
    for (TextLabel* label : childrenOf<TextLabel>(parent)) texts.push_back(label->text);
    return texts;
  }
  // Marks the period so that a later applySettings shows (it sets 1 / maxFps).
  void markFramePeriod() { qov->timer.period = kUnappliedPeriod; }
  bool settingsApplied() const { return qov->timer.period != kUnappliedPeriod; }

  static constexpr double kUnappliedPeriod = 12345.0;
};
