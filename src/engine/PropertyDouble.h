#pragma once
// A double member, carried as a float (16-bit with PROPERTY_HALF_FLOAT); the member holds
// the carried float value afterwards, on the writing side too.
#include "engine/Property.h"

class PropertyDouble : public Property {
  QOV_DECLARE_CLASS(PropertyDouble)
public:
  PropertyDouble(const std::string& name, uint32_t flags, double* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  double* const pValue;
};
