/*
 * Collects class descriptors in a linked list as they register, then sorts them into an array
 * whose positions are the class IDs. Searches by hash walk the list and work from the first
 * registration on. Searches by ID, and creation through them, give null until assignClassIDs has
 * run. That must happen once, after the last registration, since a second run would append every
 * descriptor again.
 */
#include "engine/RuntimeClassManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/RuntimeClass.h"

RuntimeClassManager* RuntimeClassManager::getInstance() {
  static RuntimeClassManager instance;
  return &instance;
}

void RuntimeClassManager::add(RuntimeClass* runtimeClass) {
  runtimeClass->nextClass = classList;
  classList = runtimeClass;
}

bool RuntimeClassManager::sortsBefore(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  int order = std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
  if (order != 0) return order < 0;
  return a.size() < b.size();
}

void RuntimeClassManager::assignClassIDs() {
  for (RuntimeClass* c = classList; c; c = c->nextClass) classArray.push_back(c);
  size_t size = classArray.size();
  for (size_t i = 0; i + 1 < size; ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < size; ++j) {
      // Once m holds the smallest name left, a later twin compares equal to it, so every pair of
      // equal names is noticed.
      if (classArray[j]->name == classArray[m]->name) bBadClasses = true;
      if (sortsBefore(classArray[j]->name, classArray[m]->name)) m = j;
    }
    std::swap(classArray[i], classArray[m]);
  }
  for (size_t k = 0; k < size; ++k) classArray[k]->classID = static_cast<int32_t>(k);
}

// If two descriptors share a hash, the one registered last is found, because add puts it at the
// head.
RuntimeClass* RuntimeClassManager::findByHash(uint32_t hash) const {
  for (RuntimeClass* c = classList; c; c = c->nextClass)
    if (c->hash == hash) return c;
  return nullptr;
}

RuntimeClass* RuntimeClassManager::findByID(int32_t classID) const {
  if (classID < 0 || static_cast<size_t>(classID) >= classArray.size()) return nullptr;
  return classArray[classID];
}

void* RuntimeClassManager::createObject(int32_t classID) const {
  RuntimeClass* c = findByID(classID);
  return c ? c->createObject() : nullptr;
}
