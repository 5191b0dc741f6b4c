#pragma once
// Directory of named resources (textures, frames "%s:%d", sounds, fonts). Maps names to objects
// and back; it neither creates nor deletes a resource.
#include <cstdint>
#include <string>
#include <unordered_map>

class QovBase;
class RuntimeClass;

class ResourceManager {
public:
  ResourceManager();   // logs "Starting..."
  virtual RuntimeClass* getClass();
  virtual ~ResourceManager();  // logs "Destroying %d resources."
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // The object entered under exactly that name (case-sensitive). Absent: fatal "Could not find
  // resource '%s'." when bFatal is set, else null.
  QovBase* find(const std::string& name, bool bFatal = true) const;
  // The name a pointer was first entered under, or "" (also for null).
  std::string findName(const QovBase* resource) const;
  // A name may be entered once (fatal otherwise); a pointer may be entered under several names.
  void addResource(const std::string& name, QovBase* resource);

  std::unordered_map<std::string, QovBase*> byName;
  std::unordered_map<const QovBase*, std::string> byPointer;
  int32_t count = 0;  // successful addResource calls, never decremented
};
