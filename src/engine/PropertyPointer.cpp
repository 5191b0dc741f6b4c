/*
 * Moves a pointer to an engine object through a packet, as a resource or as an object reference,
 * and converts it to and from text. Pointers that come in from a packet or from text must pass the
 * class check in accepts before the member keeps them. Names are looked up in the resource manager
 * of the global qov; without one, text can only set the member to null.
 */
#include "engine/PropertyPointer.h"

#include <cstdio>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "net/Packet.h"

QOV_IMPLEMENT_CLASS(PropertyPointer, Property, "PropertyPointer");

namespace {

ResourceManager* resources() { return qov ? qov->resourceManager : nullptr; }

}  // namespace

PropertyPointer::PropertyPointer(const std::string& name_, uint32_t flags_, QovBase** member,
                                 RuntimeClass* pClass_)
    : Property(name_, flags_), pValue(member), pClass(pClass_) {}

// Null passes whatever the class, and a null pClass lets every object through.
bool PropertyPointer::accepts(QovBase* pointer) const {
  return !pointer || !pClass || pointer->getClass()->isDerivedFrom(pClass);
}

void PropertyPointer::doValue(Packet& packet) {
  // A raw pointer does not fit the 32-bit wire field of a 64-bit program.
  QOV_ASSERT(!((packet.flags & Packet::MODE_SKIP2) && (flags & PROPERTY_RAW_POINTER)));
  if (flags & PROPERTY_RESOURCE)
    packet.doResourcePointer2(*pValue);
  else
    packet.doPointer2(*pValue);
  // The packet call has already stored the pointer, so one of the wrong class has to be taken out
  // again, and the packet is marked as failed.
  if (!packet.bWriting && !accepts(*pValue)) {
    packet.fail("pointer to an object of the wrong class");
    *pValue = nullptr;
  }
  setValue(*pValue);
}

std::string PropertyPointer::toString() {
  ResourceManager* manager = resources();
  std::string name = manager ? manager->findName(*pValue) : std::string();
  if (!name.empty()) return name;
  if (!*pValue) return "NULL";
  // An object without a resource name shows its address, which fromString does not turn back into
  // a pointer.
  return stringFormat("%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(*pValue)));
}

void PropertyPointer::fromString(const std::string& text) {
  ResourceManager* manager = resources();
  // Names are tried before "NULL" and numbers. A resource of the wrong class is logged, and the
  // member keeps its old value.
  if (QovBase* found = manager ? manager->find(text, false) : nullptr) {
    if (accepts(found))
      setValue(found);
    else
      qovLog("PropertyPointer::fromString", "WARNING: '%s' is not a resource of the kind of '%s'.",
             text.c_str(), name.c_str());
    return;
  }
  unsigned long value = 0;
  // The scan count tells a real zero from text that is no number, which also leaves value at 0.
  // "0" clears the member; "1f" is ignored silently, and "10000" (hexadecimal) is ignored with a
  // warning.
  if (text == "NULL" || (std::sscanf(text.c_str(), "%lx", &value) >= 1 && value == 0)) {
    setValue(nullptr);
    return;
  }
  if (value >= 0x10000)
    qovLog("PropertyPointer::fromString", "WARNING: refused the raw address '%s' for '%s'.",
           text.c_str(), name.c_str());
}

std::string PropertyPointer::toDebugString() {
  if (!*pValue) return "NULL";
  // Reads the object itself, so a non-null member must point to a live one.
  return stringFormat("%s%d", (*pValue)->getClass()->name.c_str(), (*pValue)->objectUID);
}

void PropertyPointer::setValue(QovBase* pointer) { *pValue = pointer; }
