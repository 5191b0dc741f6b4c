#pragma once
// A float member: 16-bit float with PROPERTY_HALF_FLOAT, else its four bytes.
#include "engine/Property.h"

class PropertyFloat : public Property {
  QOV_DECLARE_CLASS(PropertyFloat)
public:
  PropertyFloat(const std::string& name, uint32_t flags, float* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  float* const pValue;
};
