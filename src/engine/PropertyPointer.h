#pragma once
// A pointer member: a replicated object by its UID, or with PROPERTY_RESOURCE a resource by its
// registered name. From text it takes registered resource names, "0" and "NULL" only, never a
// raw address.
#include "engine/Property.h"

class RuntimeClass;

class PropertyPointer : public Property {
  QOV_DECLARE_CLASS(PropertyPointer)
public:
  // pClass: the class the targets must derive from (null: any object).
  PropertyPointer(const std::string& name, uint32_t flags, QovBase** member, RuntimeClass* pClass);
  // For a member of a class derived from QovBase (single inheritance: same address).
  template <class T>
  PropertyPointer(const std::string& name, uint32_t flags, T** member, RuntimeClass* pClass)
      : PropertyPointer(name, flags, reinterpret_cast<QovBase**>(member), pClass) {
    static_assert(std::is_base_of_v<QovBase, T>, "pointer properties hold tree objects");
  }

  void doValue(Packet& packet) override;
  std::string toString() override;  // resource name, "NULL" or "%08lx"
  void fromString(const std::string& text) override;
  std::string toDebugString() override;  // "NULL" or class name and object UID
  virtual void setValue(QovBase* pointer);

  QovBase** const pValue;
  RuntimeClass* const pClass;

private:
  bool accepts(QovBase* pointer) const;
};
