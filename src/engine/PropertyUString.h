#pragma once
// A string member: Packet::doUString without a limit of its own; text verbatim.
#include "engine/Property.h"

class PropertyUString : public Property {
  QOV_DECLARE_CLASS(PropertyUString)
public:
  PropertyUString(const std::string& name, uint32_t flags, std::string* member);

  void doValue(Packet& packet) override;
  std::string toString() override;
  void fromString(const std::string& text) override;

  std::string* const pValue;
};
