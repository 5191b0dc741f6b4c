/*
 * Builds one of three career screens from the current profile: medals, statistics or unlockables.
 * The constructor chooses by page number, and the build method it calls adds a title, a back
 * button and the content as children. Statistics pass through the formatters here and become fixed
 * text, while the unlockable items receive pointers into the profile itself.
 */
#include "frontend/ContextCareerPage.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MedalsDisplay.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/OptionPageHelpers.h"
#include "frontend/ProfileData.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "language/Language.h"

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ContextCareerPage, ContextMenuScreen);

using namespace optionPages;

namespace {
constexpr int32_t kAlignLabel = FontQuad::ALIGN_RIGHT | FontQuad::ALIGN_CENTRE_Y;  // 24
constexpr int32_t kAlignValue = 2 | FontQuad::ALIGN_CENTRE_Y;                       // 18
constexpr int kUnlockableWidth = 128;

// The medal number is both the index into the profile's medalCount and the number handed to
// MedalsDisplay; x and y place it on the page.
struct MedalPlace {
  int medal;
  float x, y;
};
// In the order the page creates them.
constexpr MedalPlace kMedalPlaces[] = {
    {10, 120, 75},   {11, -120, 75},  {12, 0, 120},  {0, -320, -100}, {1, -250, -100}, {2, 0, -60}, {3, 280, -160},
    {4, -260, 50},   {5, 275, 30},    {6, 270, 200}, {7, -260, 200},  {8, 130, -115},  {9, -130, -115},
};

struct Unlockable {
  int captionId, hintId;
};
// The position in this table is also the index into the profile's unlockableEnabled and unlocked
// arrays, so the rows must stay in the profile's order.
constexpr Unlockable kUnlockables[ProfileData::UNLOCKABLE_COUNT] = {
    {TextId::UNLOCKABLEDIFFICULTY2, TextId::UNLOCKABLEDIFFICULTY2HINT},
    {TextId::UNLOCKABLEDAMAGEINDICATOR, TextId::UNLOCKABLEDAMAGEINDICATORHINT},
    {TextId::UNLOCKABLEPOINTSINDICATOR, TextId::UNLOCKABLEPOINTSINDICATORHINT},
    {TextId::UNLOCKABLEPROGRESSINDICATOR, TextId::UNLOCKABLEPROGRESSINDICATORHINT},
    {TextId::UNLOCKABLEFORKWEAPON, TextId::UNLOCKABLEFORKWEAPONHINT},
    {TextId::UNLOCKABLEALTERNATIVESUPER, TextId::UNLOCKABLEALTERNATIVESUPERHINT},
    {TextId::UNLOCKABLEREDHERRING, TextId::UNLOCKABLEREDHERRINGHINT},
};

// formatThousands for a 64-bit value; the sign goes before the digits.
std::string formatThousands64(int64_t n) {
  // The negation can't overflow for career scores: two 32-bit parts combine to about 2.1e18 at
  // most, well inside 64 bits.
  std::string digits = stringFormat("%llu", static_cast<unsigned long long>(n < 0 ? -n : n));
  const std::string separator = qov->language->get(TextId::THOUSANDSEPARATOR);
  // Works from the right, so a separator of several bytes doesn't shift the positions still to
  // come. 1234567 is split at 4 and then at 1, giving 1, 234 and 567; with three digits the
  // position is 0 and nothing is inserted.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), separator);
  return n < 0 ? "-" + digits : digits;
}
}  // namespace

std::string formatPlayTime(double seconds) {
  int64_t t = 0;
  // Negative, infinite and NaN times show as 00:00:00. Large finite ones are capped before the
  // cast, which would be undefined for a value that int64_t can't hold.
  if (std::isfinite(seconds) && seconds > 0)
    t = seconds >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int64_t(seconds);
  // Hours don't roll over into days: 90061 seconds give 25:01:01, and the cap gives 596523:14:07.
  return stringFormat("%02d:%02d:%02d", int(t / 3600), int(t / 60 % 60), int(t % 60));
}

std::string formatCareerScore(int32_t low, int32_t high) {
  // In 64 bits: a low part of a thousand million or more (or a negative one) stays exact.
  return formatThousands64(int64_t(high) * CareerStats::BILLION + low);
}

std::string formatPercentage(int32_t a, int32_t b) {
  // With nothing to compare against, such as no shots fired, the result is 0 instead of a division
  // by zero. 3 hits from 4 shots give 75. A count a above b is not capped at 100.
  float percentage = b <= 0 ? 0.0f : float(double(a) / double(b) * 100.0);
  return formatDecimal(double(percentage), 2) + "%";
}

ContextCareerPage::ContextCareerPage(int page) : page(page) {
  initPage(this);
  switch (page) {
    case PAGE_MEDALS: buildMedals(); break;
    case PAGE_STATISTICS: buildStatistics(); break;
    // Any page number other than the two above ends up here.
    default: buildUnlockables(); break;
  }
}

ContextCareerPage::~ContextCareerPage() = default;

void ContextCareerPage::buildMedals() {
  screens::addTitle(this, TextId::CAREERMEDALS);
  const ProfileData& profile = currentProfile();
  for (const MedalPlace& place : kMedalPlaces)
    appendChild(new MedalsDisplay(place.medal, place.x, place.y, 0.0f, profile.medalCount[place.medal]));
  addBackButton(this);
}

void ContextCareerPage::buildStatistics() {
  screens::addTitle(this, TextId::CAREERSTATISTICS);
  addBackButton(this);
  const CareerStats& s = currentProfile().careerStats;
  // The strings are made once, while the page is built, so later changes to the counters don't
  // appear on an open page. The order here is the order on screen.
  const struct {
    int labelId;
    std::string value;
  } rows[] = {
      {TextId::STATSCORE, formatCareerScore(s.score, s.scoreBillions)},
      {TextId::STATPLAYTIME, formatPlayTime(s.playTime)},
      {TextId::STATMISSIONSFLOWN, formatThousands(s.missionsFlown)},
      {TextId::STATMISSIONSCOMPLETED, formatThousands(s.missionsCompleted)},
      {TextId::STATMISSILESFIRED, formatThousands(s.missilesUsed)},
      {TextId::STATLIVESLOST, formatThousands(s.livesLost)},
      {TextId::STATSHOTACCURACY, formatPercentage(s.shotsImpacted, s.shotsFired)},
      {TextId::STATPOWERUPSCOLLECTED, formatPercentage(s.powerupsCollected, s.powerupsSpawned)},
      {TextId::STATFOODCOLLECTED, formatPercentage(s.foodCollected, s.foodSpawned)},
      {TextId::STATCOINSCOLLECTED, formatPercentage(s.coinsCollected, s.coinsSpawned)},
      {TextId::STATKILLRATIO, formatPercentage(s.enemiesKilled, s.enemiesSpawned)},
  };
  // Rows go down in steps of 30, so the eleven entries run from 150 to -150.
  float y = 150.0f;
  for (const auto& row : rows) {
    addStatRow(0.0f, y, 0.0f, screens::text(row.labelId), row.value);
    y -= 30.0f;
  }
}

void ContextCareerPage::buildUnlockables() {
  screens::addTitle(this, TextId::CAREERUNLOCKABLES);
  addBackButton(this);
  // Not const, unlike on the other pages, because each item gets the address of its
  // unlockableEnabled entry. That array has to stay in place for as long as the items use it.
  ProfileData& profile = currentProfile();
  for (int i = 0; i < ProfileData::UNLOCKABLE_COUNT; ++i)
    addUnlockableItem(64.0f, 150.0f - 50.0f * float(i), 0.0f, screens::text(kUnlockables[i].captionId),
                      screens::text(kUnlockables[i].hintId), &profile.unlockableEnabled[i], profile.unlocked[i] == 0);
}

// Places two labels on one line, anchored 5 units left and right of x, so that x marks the middle
// of the gap between them. Only the label has its shadow switched off here.
void ContextCareerPage::addStatRow(float x, float y, float z, const std::string& label, const std::string& value) {
  FontQuad* medium = gui::font("fontMedium");
  auto* labelText = new TextLabel(x - 5.0f, y, z, label, medium, LABEL_COLOUR);
  labelText->bShadow = false;
  labelText->alignment = kAlignLabel;
  appendChild(labelText);
  auto* valueText = new TextLabel(x + 5.0f, y, z, value, medium, 0xFFFFFFFF);
  valueText->alignment = kAlignValue;
  appendChild(valueText);
}

void ContextCareerPage::addUnlockableItem(float x, float y, float z, const std::string& caption,
                                          const std::string& hint, int32_t* target, bool locked) {
  auto* item = new MenuItemTextSelector(x, y, z, caption, hint, target, 0, 1, TextId::OFF);
  item->setWidth(kUnlockableWidth);
  // A locked item is still added to the page, only disabled, so the player can see what there is
  // to unlock. The locked hint is set on unlocked items as well; bDisabled is what sets the two
  // apart.
  item->bDisabled = locked ? 1 : 0;
  item->disabledHint = screens::text(TextId::FEATURELOCKED);
  appendChild(item);
}
