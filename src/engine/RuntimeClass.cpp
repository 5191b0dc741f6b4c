/*
 * Builds class descriptors that link themselves into a registry when constructed, and answers kind
 * tests by following parentClass upwards.
 */
#include "engine/RuntimeClass.h"

#include "engine/RuntimeClassManager.h"

// A class given as its own parent becomes a root; otherwise the walk in isDerivedFrom would never
// end.
RuntimeClass::RuntimeClass(uint32_t hash, const std::string& name, RuntimeClass* parent,
                           Factory factory, RuntimeClassManager* registry)
    : name(name), hash(hash), factory(factory), parentClass(parent == this ? nullptr : parent) {
  (registry ? registry : RuntimeClassManager::getInstance())->add(this);
}

RuntimeClass::~RuntimeClass() = default;

bool RuntimeClass::isDerivedFrom(const RuntimeClass* base) const {
  for (const RuntimeClass* c = this; c; c = c->parentClass)
    if (c == base) return true;
  return false;
}

std::string RuntimeClass::hashName(uint32_t hash) {
  return stringFormat("_%08x", static_cast<unsigned>(hash));
}
