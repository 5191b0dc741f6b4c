/*
 * Keeps two hash maps, one from name to object and one from object to name, which addResource
 * fills together. They hold plain pointers, so a resource must outlive the lookups that return it.
 */
#include "graphics/ResourceManager.h"

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/RuntimeClass.h"

QOV_IMPLEMENT_GETCLASS(ResourceManager, void, "ResourceManager");

ResourceManager::ResourceManager() { qovLog("ResourceManager::ResourceManager", "Starting..."); }

ResourceManager::~ResourceManager() {
  qovLog("ResourceManager::~ResourceManager", "Destroying %d resources.", count);
}

QovBase* ResourceManager::find(const std::string& name, bool bFatal) const {
  auto it = byName.find(name);
  if (it != byName.end()) return it->second;
  if (bFatal) QOV_ERROR(stringFormat("Could not find resource '%s'.", name.c_str()).c_str());
  return nullptr;
}

std::string ResourceManager::findName(const QovBase* resource) const {
  auto it = byPointer.find(resource);
  return it == byPointer.end() ? std::string() : it->second;
}

void ResourceManager::addResource(const std::string& name, QovBase* resource) {
  const auto& map = byName;
  const std::string& key = name;
  QOV_ASSERT(map.find(key)==map.end());
  byName.emplace(name, resource);
  // emplace leaves an existing entry alone: one object added as "a" and then "b" is found under
  // both names, but findName still answers "a".
  byPointer.emplace(resource, name);
  count++;
}
