#pragma once
// An int member: signed varint, unsigned varint with PROPERTY_UNSIGNED.
#include "engine/Property.h"

class PropertyInt : public Property {
  QOV_DECLARE_CLASS(PropertyInt)
public:
  PropertyInt(const std::string& name, uint32_t flags, int32_t* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  int32_t* const pValue;
};
