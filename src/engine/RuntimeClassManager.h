#pragma once
// The registry of runtime classes: a list built at static initialisation, numbered once at
// start-up by sorting the names in byte order (a class ID is the index in classArray).
#include <cstdint>
#include <string>
#include <vector>

class RuntimeClass;

class RuntimeClassManager {
public:
  // The process registry, created by the first registration whatever the initialiser order.
  static RuntimeClassManager* getInstance();

  RuntimeClassManager() = default;
  RuntimeClassManager(const RuntimeClassManager&) = delete;
  RuntimeClassManager& operator=(const RuntimeClassManager&) = delete;

  // Links a descriptor in as the new head of classList.
  void add(RuntimeClass* runtimeClass);
  // Sorts every descriptor into classArray and numbers them; flags equal names in bBadClasses.
  void assignClassIDs();
  // The descriptor with this hash, walking classList; null when none.
  RuntimeClass* findByHash(uint32_t hash) const;
  // The descriptor at a class ID; null when out of range.
  RuntimeClass* findByID(int32_t classID) const;
  // A new object of the class at this ID through its factory; null when none.
  void* createObject(int32_t classID) const;

  // Plain byte order (unsigned bytes; a prefix sorts first).
  static bool sortsBefore(const std::string& a, const std::string& b);

  bool bBadClasses = false;
  std::vector<RuntimeClass*> classArray;
  RuntimeClass* classList = nullptr;
};
