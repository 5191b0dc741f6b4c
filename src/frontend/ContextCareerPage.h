#pragma once
// The current player's career on three pages of one screen class: the medals, the statistics
// table and the unlockable features with their Off/On switches. A page reads the profile once,
// when it is built.
#include <cstdint>
#include <string>

#include "frontend/ContextMenuScreen.h"

class ContextCareerPage : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextCareerPage)
public:
  // The same numbers as the solo menu's career buttons.
  enum Page { PAGE_MEDALS = 0, PAGE_STATISTICS = 1, PAGE_UNLOCKABLES = 2 };
  static constexpr uint32_t LABEL_COLOUR = 0xFF80C0FF;

  explicit ContextCareerPage(int page);
  ~ContextCareerPage() override;

  // A statistics row: the label right-aligned ending at x - 5, the value left-aligned from x + 5.
  void addStatRow(float x, float y, float z, const std::string& label, const std::string& value);
  // An Off/On switch for an unlockable, disabled (with the "FEATURELOCKED" hint) while locked.
  void addUnlockableItem(float x, float y, float z, const std::string& caption, const std::string& hint,
                         int32_t* target, bool locked);

  int32_t page;

private:
  void buildMedals();
  void buildStatistics();
  void buildUnlockables();
};

// "%02d:%02d:%02d" of the whole seconds (hours unbounded); 0 for a negative or invalid time.
std::string formatPlayTime(double seconds);
// high thousand millions plus low, with the language's thousands separators.
std::string formatCareerScore(int32_t low, int32_t high);
// a of b in percent with two decimals and the language's decimal separator, then "%" (0 when b
// is 0 or less).
std::string formatPercentage(int32_t a, int32_t b);
