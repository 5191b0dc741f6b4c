#pragma once
// Runtime class records: one static descriptor per registered class, linked into the
// RuntimeClassManager at static initialisation. Class IDs (positions in the name-sorted
// registry) identify classes on the wire, so every peer of the same build agrees on them.
//
// Usage
//   Header, first thing in the class body (leaves the access at `public:`):
//     class Renderable : public QovBase {
//       QOV_DECLARE_CLASS(Renderable)            // derived from a registered class
//     ...
//     class Logger {
//       QOV_DECLARE_ROOT_CLASS(Logger)           // no registered base: declares the virtual getClass
//     ...
//   Source file, once per class (Base is the registered base class, or `void` for none):
//     QOV_IMPLEMENT_CLASS(Logger, void, "Logger");                     // plain name, no factory
//     QOV_IMPLEMENT_CREATABLE_CLASS(Renderable, QovBase, "Renderable"); // plain name, factory
//     QOV_IMPLEMENT_HASHED_CLASS(EnemyShip, Renderable);               // "_%08x" of hashString("EnemyShip"), factory
//     QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(EnemyBase, Renderable);    // hash name, abstract class
//   Classes whose header already declares `virtual RuntimeClass* getClass();` without a record
//   (Qov, ErrorManager) define the record and getClass in their source file instead:
//     QOV_IMPLEMENT_GETCLASS(Qov, void, "Qov");
//   Engine classes use their plain name; every other class uses the hashed form.
//
// Kind test: `object->getClass()->isDerivedFrom(&Context::classRecord)`.
#include <cstdint>
#include <string>

#include "engine/StringHelpers.h"

class RuntimeClassManager;

class RuntimeClass {
public:
  // Creates one default-constructed object of exactly this class (single inheritance: the
  // pointer is the object's address, read as QovBase* for tree objects and RPC* for calls).
  using Factory = void* (*)();

  // Registers into `registry`, or into the process registry when null.
  RuntimeClass(uint32_t hash, const std::string& name, RuntimeClass* parent, Factory factory,
               RuntimeClassManager* registry = nullptr);
  virtual ~RuntimeClass();
  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;

  std::string getName() const { return name; }
  // True when this class is `base` or derives from it (following parentClass).
  bool isDerivedFrom(const RuntimeClass* base) const;
  // A new object through the factory, or null when the class has none.
  void* createObject() const { return factory ? factory() : nullptr; }

  // "_" + eight lower-case hex digits of the hash.
  static std::string hashName(uint32_t hash);

  std::string name;
  uint32_t hash;
  int32_t classID = -1;
  Factory factory;
  RuntimeClass* nextClass = nullptr;
  RuntimeClass* parentClass;
};

template <class T>
RuntimeClass* qovClassRecordOf() {
  return &T::classRecord;
}
template <>
inline RuntimeClass* qovClassRecordOf<void>() {
  return nullptr;
}
template <class T>
void* qovCreateObject() {
  return new T;
}

#define QOV_DECLARE_CLASS(ClassName)                     \
 public:                                                 \
  static RuntimeClass classRecord;                       \
  RuntimeClass* getClass() override { return &classRecord; }

#define QOV_DECLARE_ROOT_CLASS(ClassName)                \
 public:                                                 \
  static RuntimeClass classRecord;                       \
  virtual RuntimeClass* getClass() { return &classRecord; }

#define QOV_IMPLEMENT_CLASS(ClassName, Base, name) \
  RuntimeClass ClassName::classRecord(hashString(name), name, qovClassRecordOf<Base>(), nullptr)

#define QOV_IMPLEMENT_CREATABLE_CLASS(ClassName, Base, name)                            \
  RuntimeClass ClassName::classRecord(hashString(name), name, qovClassRecordOf<Base>(), \
                                      &qovCreateObject<ClassName>)

#define QOV_IMPLEMENT_HASHED_CLASS(ClassName, Base)                                       \
  RuntimeClass ClassName::classRecord(hashString(#ClassName),                             \
                                      RuntimeClass::hashName(hashString(#ClassName)),     \
                                      qovClassRecordOf<Base>(), &qovCreateObject<ClassName>)

#define QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ClassName, Base)                           \
  RuntimeClass ClassName::classRecord(hashString(#ClassName),                             \
                                      RuntimeClass::hashName(hashString(#ClassName)),     \
                                      qovClassRecordOf<Base>(), nullptr)

#define QOV_IMPLEMENT_GETCLASS(ClassName, Base, name)                                          \
  static RuntimeClass ClassName##ClassRecord(hashString(name), name, qovClassRecordOf<Base>(), \
                                             nullptr);                                         \
  RuntimeClass* ClassName::getClass() { return &ClassName##ClassRecord; }
