#pragma once
// A byte member: one raw byte; text "%d" (low 8 bits stored).
#include "engine/Property.h"

class PropertyBYTE : public Property {
  QOV_DECLARE_CLASS(PropertyBYTE)
public:
  PropertyBYTE(const std::string& name, uint32_t flags, uint8_t* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  uint8_t* const pValue;
};
