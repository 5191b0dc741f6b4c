/*
 * Maps a spinner position to a country through an index table sorted by code, and derives the
 * shown name and the stored code and location from that position. The constructor fills the shared
 * index, and countryAt is the one place that reads it for lookups. In tick, the spinner and then a
 * typed letter may change the position; after both, a latched click copies the country into the
 * settings record.
 */
#include "frontend/MenuItemCountry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/Global.h"
#include "frontend/HstRecord.h"
#include "frontend/OptionPageHelpers.h"
#include "input/QovInput.h"
#include "language/Language.h"

namespace {
constexpr int32_t kCentred = 0x14;
}  // namespace

// Code, latitude and longitude; a row's display name is the text "COUNTRY" + code ("COUNTRYNONE"
// for "--").
const MenuItemCountry::Country MenuItemCountry::kCountries[COUNTRY_COUNT] = {
    {"--", 0.0f, 0.0f}, {"AD", 42.51f, 1.53f}, {"AE", 24.46f, 54.36f}, {"AF", 34.46f, 69.18f},
    {"AG", 17.33f, -60.2f}, {"AI", 18.25f, -62.83f}, {"AL", 41.3f, 19.81f}, {"AM", 40.16f, 44.51f},
    {"AN", 12.08f, -69.0f}, {"AO", -7.16f, 13.25f}, {"AQ", -80.0f, 0.0f}, {"AR", -35.5f, -60.0f},
    {"AS", -13.73f, 170.71f}, {"AT", 48.2f, 16.36f}, {"AU", -34.75f, 149.13f}, {"AW", 12.53f, -69.96f},
    {"AZ", 40.48f, 49.93f}, {"BA", 43.86f, 18.43f}, {"BB", 13.08f, -58.5f}, {"BD", 23.71f, 90.43f},
    {"BE", 50.85f, 4.35f}, {"BF", 12.25f, -0.5f}, {"BG", 42.75f, 23.33f}, {"BH", 26.16f, 50.5f},
    {"BI", -2.73f, 29.3f}, {"BJ", 6.38f, 2.7f}, {"BM", 32.33f, -63.25f}, {"BN", 4.86f, 115.0f},
    {"BO", -15.66f, -67.83f}, {"BR", -14.21f, -46.08f}, {"BS", 25.08f, -76.66f}, {"BT", 27.51f, 89.75f},
    {"BV", -53.56f, 3.4f}, {"BW", -22.0f, 24.0f}, {"BY", 53.86f, 27.5f}, {"BZ", 17.3f, -87.5f},
    {"CA", 45.45f, -74.3f}, {"CC", -11.5f, 96.83f}, {"CD", -3.66f, 15.25f}, {"CF", 4.38f, 18.58f},
    {"CG", -3.85f, 15.2f}, {"CH", 46.95f, 7.46f}, {"CI", 6.81f, -4.71f}, {"CK", -20.76f, -158.23f},
    {"CL", -32.6f, -69.33f}, {"CM", 3.83f, 11.58f}, {"CN", 39.91f, 116.33f}, {"CO", 4.56f, -74.0f},
    {"CR", 9.91f, -83.96f}, {"CU", 23.13f, -81.63f}, {"CV", 15.03f, -22.43f}, {"CX", -9.5f, 105.66f},
    {"CY", 35.16f, 33.41f}, {"CZ", 50.08f, 14.36f}, {"DE", 52.5f, 13.41f}, {"DJ", 11.13f, 42.33f},
    {"DK", 56.0f, 10.0f}, {"DM", 15.33f, -60.6f}, {"DO", 19.0f, -69.33f}, {"DZ", 36.7f, 3.13f},
    {"EC", 0.25f, -77.41f}, {"EE", 59.36f, 24.8f}, {"EG", 30.01f, 31.23f}, {"EH", 24.5f, -13.0f},
    {"ER", 15.31f, 38.91f}, {"ES", 40.41f, -2.25f}, {"ET", 9.03f, 38.7f}, {"FI", 60.25f, 25.05f},
    {"FJ", -17.9f, 178.5f}, {"FK", -50.33f, -58.15f}, {"FM", 6.91f, 158.15f}, {"FO", 62.08f, -5.06f},
    {"FR", 48.83f, 2.33f}, {"FX", 48.83f, 2.33f}, {"GA", 0.41f, 9.43f}, {"GB", 51.6f, 0.08f},
    {"GD", 12.11f, -60.33f}, {"GE", 41.71f, 44.83f}, {"GF", 5.08f, -51.7f}, {"GH", 5.58f, 0.1f},
    {"GI", 37.33f, -4.65f}, {"GL", 64.16f, -50.41f}, {"GM", 13.46f, -15.33f}, {"GN", 9.48f, -12.18f},
    {"GP", 16.0f, -60.26f}, {"GQ", 3.75f, 8.83f}, {"GR", 37.96f, 23.76f}, {"GS", -53.5f, -37.0f},
    {"GT", 14.66f, -89.63f}, {"GU", 13.46f, 144.78f}, {"GW", 11.75f, -14.25f}, {"GY", 6.83f, -57.8f},
    {"HK", 22.25f, 114.16f}, {"HM", -53.0f, 74.0f}, {"HN", 14.08f, -86.76f}, {"HR", 45.83f, 15.96f},
    {"HT", 18.66f, -71.66f}, {"HU", 47.48f, 19.08f}, {"ID", -5.85f, 106.81f}, {"IE", 53.35f, -5.75f},
    {"IL", 32.18f, 35.16f}, {"IN", 28.61f, 77.21f}, {"IO", -6.0f, 72.0f}, {"IQ", 33.33f, 44.5f},
    {"IR", 35.73f, 51.5f}, {"IS", 64.16f, -20.05f}, {"IT", 41.9f, 12.48f}, {"JM", 18.0f, -75.16f},
    {"JO", 31.95f, 35.86f}, {"JP", 36.0f, 138.0f}, {"KE", -0.71f, 36.8f}, {"KG", 42.9f, 74.76f},
    {"KH", 11.55f, 104.91f}, {"KI", 1.5f, 173.0f}, {"KM", -10.33f, 43.26f}, {"KN", 17.28f, -61.28f},
    {"KP", 39.15f, 125.5f}, {"KR", 36.51f, 127.5f}, {"KW", 29.5f, 48.0f}, {"KY", 19.33f, -80.6f},
    {"KZ", 51.16f, 71.5f}, {"LA", 17.96f, 102.6f}, {"LB", 33.88f, 35.51f}, {"LC", 14.03f, -59.03f},
    {"LI", 47.13f, 9.51f}, {"LK", 7.0f, 81.0f}, {"LR", 6.3f, -9.21f}, {"LS", -28.7f, 27.5f}, {"LT", 54.63f, 25.31f},
    {"LU", 49.61f, 6.15f}, {"LV", 56.88f, 24.13f}, {"LY", 32.81f, 13.11f}, {"MA", 32.0f, -5.0f},
    {"MC", 43.73f, 7.4f}, {"MD", 47.03f, 28.83f}, {"ME", 42.27f, 19.28f}, {"MG", -17.08f, 47.51f},
    {"MH", 9.0f, 168.0f}, {"MK", 42.01f, 21.43f}, {"ML", 12.56f, -6.08f}, {"MM", 16.75f, 96.33f},
    {"MN", 46.0f, 105.0f}, {"MO", 22.2f, 113.55f}, {"MP", 15.2f, 145.75f}, {"MQ", 14.6f, -60.96f},
    {"MR", 20.0f, -12.0f}, {"MS", 16.75f, -61.8f}, {"MT", 35.9f, 14.51f}, {"MU", -19.71f, 57.55f},
    {"MV", 4.0f, 73.46f}, {"MW", -14.0f, 33.8f}, {"MX", 19.33f, -98.83f}, {"MY", 3.15f, 101.68f},
    {"MZ", -24.03f, 32.53f}, {"NA", -21.41f, 17.06f}, {"NC", -21.71f, 166.5f}, {"NE", 13.45f, 2.1f},
    {"NF", -29.0f, 167.95f}, {"NG", 9.08f, 7.53f}, {"NI", 12.1f, -85.66f}, {"NL", 52.38f, 4.9f},
    {"NO", 59.91f, 10.75f}, {"NP", 27.75f, 85.33f}, {"NR", 0.53f, 166.91f}, {"NU", -18.96f, -168.96f},
    {"NZ", -40.68f, 174.76f}, {"OM", 23.61f, 58.6f}, {"PA", 9.0f, -78.58f}, {"PE", -12.0f, -77.0f},
    {"PF", -16.46f, -148.43f}, {"PG", -8.6f, 147.13f}, {"PH", 14.66f, 121.05f}, {"PK", 33.66f, 73.16f},
    {"PL", 52.21f, 21.0f}, {"PM", 46.83f, -55.66f}, {"PN", -24.93f, -129.9f}, {"PR", 18.46f, -65.88f},
    {"PT", 38.7f, -8.83f}, {"PW", 7.33f, 134.46f}, {"PY", -24.83f, -56.5f}, {"QA", 25.25f, 51.58f},
    {"RE", -20.9f, 55.6f}, {"RO", 44.45f, 26.16f}, {"RS", 44.83f, 20.61f}, {"RU", 55.75f, 37.58f},
    {"RW", -0.01f, 30.06f}, {"SA", 24.68f, 46.7f}, {"SB", -8.55f, 159.95f}, {"SC", -3.41f, 55.66f},
    {"SD", 15.51f, 32.58f}, {"SE", 59.33f, 18.05f}, {"SG", 1.36f, 103.8f}, {"SH", -14.05f, -4.3f},
    {"SI", 46.06f, 14.55f}, {"SJ", 78.0f, 20.0f}, {"SK", 48.16f, 17.11f}, {"SL", 8.5f, -12.71f},
    {"SM", 43.91f, 12.5f}, {"SN", 14.56f, -16.51f}, {"SO", 2.03f, 45.41f}, {"SR", 5.83f, -54.83f},
    {"ST", 0.16f, 6.65f}, {"SV", 13.66f, -88.83f}, {"SY", 33.5f, 36.3f}, {"SZ", -25.7f, 31.1f},
    {"TC", 21.75f, -70.41f}, {"TD", 12.16f, 14.98f}, {"TF", -43.0f, 67.0f}, {"TG", 6.15f, 1.33f},
    {"TH", 13.75f, 100.58f}, {"TJ", 38.55f, 68.8f}, {"TK", -9.0f, -172.0f}, {"TM", 38.0f, 57.83f},
    {"TN", 36.83f, 10.18f}, {"TO", -20.83f, -174.0f}, {"TP", -7.51f, 125.56f}, {"TR", 39.95f, 32.9f},
    {"TT", 11.0f, -61.0f}, {"TV", -7.48f, 179.21f}, {"TW", 23.5f, 121.0f}, {"TZ", -5.86f, 35.75f},
    {"UA", 50.5f, 30.46f}, {"UG", 0.33f, 32.5f}, {"UM", 18.35f, -63.06f}, {"US", 40.51f, -76.96f},
    {"UY", -33.16f, -55.81f}, {"UZ", 41.33f, 69.16f}, {"VA", 41.9f, 12.45f}, {"VC", 13.16f, -60.83f},
    {"VE", 10.5f, -65.08f}, {"VG", 18.5f, -63.5f}, {"VI", 18.33f, -63.16f}, {"VN", 21.08f, 105.91f},
    {"VU", -16.25f, 168.3f}, {"WF", -12.7f, -175.8f}, {"WS", -12.16f, -170.16f}, {"YE", 15.0f, 48.0f},
    {"YT", -11.2f, 45.23f}, {"ZA", -24.26f, 28.2f}, {"ZM", -14.53f, 28.26f}, {"ZW", -16.28f, 31.03f},
};

// Shared by all items and by the static lookups. Until the first item is constructed it holds only
// zeros, so countryAt would return the "--" row for any position; construct an item before relying
// on the lookups.
int MenuItemCountry::sortedRows[COUNTRY_COUNT] = {};

// The value behind countryPosition is a place in the sorted list, from 0 to 240, not a row of
// kCountries. Adding or removing a code shifts the positions of the codes that sort after it, so a
// position kept from before would then name another country.
MenuItemCountry::MenuItemCountry(float x, float y, float z, std::string caption, std::string hint,
                                 int32_t* countryPosition)
    : MenuItemSpinner(x, y, z, std::move(caption), std::move(hint), countryPosition, 0, COUNTRY_COUNT - 1, 1) {
  setWidth(ITEM_WIDTH);
  sortRows();
}

MenuItemCountry::~MenuItemCountry() = default;

void MenuItemCountry::sortRows() {
  // Starting again from row order makes the result independent of what an earlier item left in the
  // table. COUNTRY_COUNT must match the number of rows: surplus entries would have empty codes and
  // sort ahead of "--".
  for (int i = 0; i < COUNTRY_COUNT; ++i) sortedRows[i] = i;
  // Selection sort; the first of equal codes wins.
  for (int i = 0; i < COUNTRY_COUNT - 1; ++i) {
    int smallest = i;
    // strcmp compares bytes and needs the zero that fills the third char of each code. The minus
    // sign is below the letters, so "--" lands at position 0, "AD" at 1 and "ZW" at 240.
    for (int j = i + 1; j < COUNTRY_COUNT; ++j)
      if (std::strcmp(kCountries[sortedRows[j]].code, kCountries[sortedRows[smallest]].code) < 0) smallest = j;
    // Only row numbers move; kCountries itself stays as written. The last index needs no pass of
    // its own, since the largest code is left there.
    std::swap(sortedRows[i], sortedRows[smallest]);
  }
}

const MenuItemCountry::Country& MenuItemCountry::countryAt(int32_t position) {
  // Out-of-range positions are pulled to the ends: -5 gives "--" and 500 gives "ZW".
  return kCountries[sortedRows[std::clamp(position, 0, COUNTRY_COUNT - 1)]];
}

std::string MenuItemCountry::countryName(int32_t position) {
  const Country& country = countryAt(position);
  // "--" is the one code that starts with a minus sign, and its text key does not follow the
  // pattern, so it is chosen directly. The others are looked up by a built key, such as
  // "COUNTRYDK" for "DK".
  const int id = country.code[0] == '-' ? int(TextId::COUNTRYNONE)
                                        : qov->language->findKey(std::string("COUNTRY") + country.code);
  return qov->language->getChecked(id);
}

void MenuItemCountry::storeCountry(HstRecord& record, int32_t position) {
  const Country& country = countryAt(position);
  // The length is that of the record's field, which therefore must not exceed the three bytes of
  // code. A field of two bytes would receive the letters without a terminating zero.
  std::memcpy(record.countryCode, country.code, sizeof(record.countryCode));
  constexpr double kPi = std::numbers::pi;
  // Longitude becomes the yaw and latitude the pitch, both in radians; latitude is scaled as a
  // share of a quarter circle, which equals the usual degree conversion. "DK" at 56 north, 10 east
  // gives a yaw of about 0.175 and a pitch of about 0.977.
  const Vec3 location = yawPitchToDirection(float(country.longitude * kPi / 180.0),
                                            float(country.latitude / 90.0 * kPi / 2.0));
  record.location[0] = location.x;
  record.location[1] = location.y;
  record.location[2] = location.z;
}

// Searches forward from the entry after the current one and wraps at the end, so typing the same
// letter again steps through its countries. From "ZW" at 240, an "a" passes "--" at 0 and stops at
// "AD". The letter must arrive in lower case, as only the table's side is converted.
void MenuItemCountry::jumpToLetter(char letter) {
  // The clamp also guarantees that the loop ends: its index stays within 0 to 240 and would never
  // meet a start outside that range.
  const int32_t start = std::clamp(*value, 0, COUNTRY_COUNT - 1);
  for (int32_t at = (start + 1) % COUNTRY_COUNT; at != start; at = (at + 1) % COUNTRY_COUNT)
    if (std::tolower(static_cast<unsigned char>(countryAt(at).code[0])) == static_cast<unsigned char>(letter)) {
      *value = at;
      break;
    }
  // Reached with or without a match; if none is found, or only the current country fits, the
  // position stays as it was but the click still counts.
  onClick();
}

void MenuItemCountry::tick(double t, double dt) {
  MenuItemSpinner::tick(t, dt);
  const QovInput* input = qov->input;
  // Zero stands for no letter, which also covers the case of no input object.
  const char letter = input ? input->key2ascii(input->getKeyHit()) : 0;
  if (bHovered && letter != 0) jumpToLetter(letter);
  // Comes last so that it stores the position left by the spinner and the letter jump. The latch
  // is read but not cleared, because the screen still has to collect it through wasClicked; until
  // then the store repeats on each tick.
  if (bClicked) storeCountry(optionPages::settings(), *value);
}

void MenuItemCountry::renderValue(Vec3 at) { drawTextAt(at, colourCurrent, kCentred, valueText(), true); }

std::string MenuItemCountry::formatValue(int32_t shown) const {
  // The temporary name lives until the whole expression ends, so its c_str stays valid while
  // stringFormat runs.
  return stringFormat("%s (%s)", countryAt(shown).code, countryName(shown).c_str());
}
