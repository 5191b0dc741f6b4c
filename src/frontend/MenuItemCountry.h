#pragma once
// The country selector: a spinner over the position of the country in the code-sorted table
// of 241 countries. Typing a letter while pointing at it jumps to the next country whose code
// begins with that letter. Whenever it clicks, the settings record takes the country's code
// and its location on the globe.
#include <cstdint>
#include <string>

#include "frontend/MenuItemSpinner.h"

class HstRecord;

class MenuItemCountry : public MenuItemSpinner {
public:
  static constexpr int COUNTRY_COUNT = 241;
  static constexpr int ITEM_WIDTH = 512;

  struct Country {
    char code[3];
    float latitude;   // degrees, north positive
    float longitude;  // degrees, east positive
  };
  static const Country kCountries[COUNTRY_COUNT];
  // Row numbers of kCountries in ascending byte order of their codes, rebuilt by every item.
  static int sortedRows[COUNTRY_COUNT];

  MenuItemCountry(float x, float y, float z, std::string caption, std::string hint, int32_t* countryPosition);
  ~MenuItemCountry() override;

  void tick(double t, double dt) override;
  void renderValue(Vec3 position) override;

  // The country at a position of the sorted list (clamped into the list).
  static const Country& countryAt(int32_t position);
  // The display name of the country at that position: the text "COUNTRY" + code ("COUNTRYNONE"
  // for "--") in the current language.
  static std::string countryName(int32_t position);
  // The record's country code and location from the country at that position.
  static void storeCountry(HstRecord& record, int32_t position);

protected:
  // "code (name)".
  std::string formatValue(int32_t shown) const override;

private:
  static void sortRows();
  void jumpToLetter(char letter);
};
