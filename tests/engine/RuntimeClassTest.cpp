/*
 * Checks how class descriptors are registered, numbered, linked to their parents and used to
 * create objects. Tests that need a known set of classes add them to a LocalRegistry; the others
 * look at the process registry, where the records of the declared classes are found. The order of
 * use is fixed: register the descriptors, call assignClassIDs(), then look up or create by ID.
 * Until that call a descriptor's classID is -1; afterwards it is the descriptor's index in
 * classArray, which is sorted by name.
 */
#include "engine/RuntimeClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/BasicLink.h"
#include "engine/QovBase.h"
#include "engine/RuntimeClassManager.h"

namespace {

// Descriptors registered into a private registry, so the process registry stays untouched.
class LocalRegistry {
public:
  RuntimeClass* add(const std::string& name, RuntimeClass* parent = nullptr,
                    RuntimeClass::Factory factory = nullptr) {
    // Passing &registry enters the descriptor in this registry instead of the process one. The
    // returned pointer stays good while more are added, because a growing vector moves the
    // unique_ptrs and not the descriptors.
    records.push_back(
        std::make_unique<RuntimeClass>(hashString(name.c_str()), name, parent, factory, &registry));
    return records.back().get();
  }
  // Follows classArray, so the names come out in ID order once assignClassIDs() has run.
  std::vector<std::string> sortedNames() const {
    std::vector<std::string> names;
    for (RuntimeClass* c : registry.classArray) names.push_back(c->name);
    return names;
  }

  // Declared before the records, so it is destroyed after them and no descriptor outlives the
  // registry it was given.
  RuntimeClassManager registry;
  std::vector<std::unique_ptr<RuntimeClass>> records;
};

// A root without a factory and a child with one, both named by hash, for the tests of hashed names
// and of creation.
struct Hashed {
  QOV_DECLARE_ROOT_CLASS(Hashed)
  virtual ~Hashed() = default;
};
struct HashedChild : Hashed {
  QOV_DECLARE_CLASS(HashedChild)
};

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(Hashed, void);
QOV_IMPLEMENT_HASHED_CLASS(HashedChild, Hashed);

TEST(RuntimeClassTest, ByteOrderNumbering) {
  LocalRegistry local;
  // Registered out of order; the names of the engine's own list and two hash names.
  for (const char* name : {"_83c84a5e", "Renderable", "QovBase", "PropertyBool", "ContextManager",
                           "RPC", "_02468b57", "ContextBlender", "Qov", "PropertyBYTE", "Context",
                           "QovAudio", "ContextAutoConfigure", "BasicLink"})
    local.add(name);
  for (RuntimeClass* c = local.registry.classList; c; c = c->nextClass) EXPECT_EQ(c->classID, -1);

  local.registry.assignClassIDs();
  // Plain byte order: 'Y' comes before 'o', so PropertyBYTE precedes PropertyBool, and '_' comes
  // after the capital letters, so the hash names end up last.
  EXPECT_EQ(local.sortedNames(),
            (std::vector<std::string>{"BasicLink", "Context", "ContextAutoConfigure", "ContextBlender",
                                      "ContextManager", "PropertyBYTE", "PropertyBool", "Qov",
                                      "QovAudio", "QovBase", "RPC", "Renderable", "_02468b57",
                                      "_83c84a5e"}));
  EXPECT_FALSE(local.registry.bBadClasses);
  for (size_t k = 0; k < local.registry.classArray.size(); ++k) {
    EXPECT_EQ(local.registry.classArray[k]->classID, static_cast<int32_t>(k));
    EXPECT_EQ(local.registry.findByID(static_cast<int32_t>(k)), local.registry.classArray[k]);
  }
  EXPECT_EQ(local.registry.findByID(-1), nullptr);
  // Fourteen names take the IDs 0 to 13, which makes 14 the first one past the end.
  EXPECT_EQ(local.registry.findByID(14), nullptr);
}

TEST(RuntimeClassTest, SortsBeforeComparesUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  // The byte E9 is 233 unsigned but -23 as a signed char, which would wrongly put it before "a".
  // Equal names must give false both ways, as std::sort demands of its comparison.
  for (const Case& c : {Case{"PropertyBYTE", "PropertyBool", true}, Case{"RPC", "Renderable", true},
                        Case{"Qov", "QovBase", true}, Case{"QovBase", "Qov", false},
                        Case{"Zebra", "_00000000", true}, Case{"_02468b57", "_83c84a5e", true},
                        Case{"a", "\xE9", true}, Case{"same", "same", false}, Case{"", "A", true}})
    EXPECT_EQ(RuntimeClassManager::sortsBefore(c.a, c.b), c.before) << c.a << " / " << c.b;
}

// IDs must depend on the set of names alone, not on the order in which the descriptors happened to
// register.
TEST(RuntimeClassTest, RegistrationOrderDoesNotChangeIDs) {
  std::vector<std::string> names = {"Skin", "Quad", "_00abcdef", "Camera", "Sound", "SoundChannel"};
  LocalRegistry forward, backward;
  for (const std::string& n : names) forward.add(n);
  std::reverse(names.begin(), names.end());
  for (const std::string& n : names) backward.add(n);
  forward.registry.assignClassIDs();
  backward.registry.assignClassIDs();
  EXPECT_EQ(forward.sortedNames(), backward.sortedNames());
}

TEST(RuntimeClassTest, DuplicateNamesAreFlaggedInEitherOrder) {
  for (bool duplicateFirst : {true, false}) {
    LocalRegistry local;
    if (duplicateFirst) local.add("Texture");
    for (const char* name : {"Zeta", "Texture", "Alpha", "Mid"}) local.add(name);
    if (!duplicateFirst) local.add("Texture");
    local.registry.assignClassIDs();
    EXPECT_TRUE(local.registry.bBadClasses);
    // IDs are still assigned.
    ASSERT_EQ(local.registry.classArray.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
      EXPECT_EQ(local.registry.classArray[k]->classID, static_cast<int32_t>(k));
  }
  LocalRegistry largestTwice;  // duplicates that end in the last two places
  // "A" sorts first, so the equal names take places 1 and 2 of 0 to 2. A scan over neighbours that
  // stopped one pair short would miss them.
  for (const char* name : {"_ffffffff", "A", "_ffffffff"}) largestTwice.add(name);
  largestTwice.registry.assignClassIDs();
  EXPECT_TRUE(largestTwice.registry.bBadClasses);
}

TEST(RuntimeClassTest, ParentChainEndsAtRoot) {
  LocalRegistry local;
  // Takes the two hand-made roots, so that the local registry holds only Mid and Leaf. A parent
  // may thus belong to another registry than its child.
  RuntimeClassManager scratch;
  RuntimeClass selfRoot(1, "Root", nullptr, nullptr, &scratch);
  // Taking the object's own address before it is constructed is allowed. If it were stored as the
  // parent, a walk up the chain would never reach null.
  RuntimeClass selfParented(2, "Self", &selfParented, nullptr, &scratch);
  EXPECT_EQ(selfParented.parentClass, nullptr);  // a root passing itself stores null

  RuntimeClass* mid = local.add("Mid", &selfRoot);
  RuntimeClass* leaf = local.add("Leaf", mid);
  EXPECT_TRUE(leaf->isDerivedFrom(leaf));
  EXPECT_TRUE(leaf->isDerivedFrom(mid));
  EXPECT_TRUE(leaf->isDerivedFrom(&selfRoot));
  EXPECT_FALSE(mid->isDerivedFrom(leaf));
  EXPECT_FALSE(leaf->isDerivedFrom(&selfParented));
}

TEST(RuntimeClassTest, HashedNames) {
  // An underscore and eight lower-case hex digits, nine characters in all. The second value shows
  // that a leading zero is kept.
  EXPECT_EQ(RuntimeClass::hashName(0x83c84a5e), "_83c84a5e");
  EXPECT_EQ(RuntimeClass::hashName(0x02468b57), "_02468b57");

  EXPECT_EQ(Hashed::classRecord.hash, hashString("Hashed"));
  EXPECT_EQ(Hashed::classRecord.name, RuntimeClass::hashName(hashString("Hashed")));
  EXPECT_EQ(Hashed::classRecord.name.size(), 9u);
  EXPECT_EQ(Hashed::classRecord.factory, nullptr);
  EXPECT_EQ(HashedChild::classRecord.parentClass, &Hashed::classRecord);

  HashedChild child;
  Hashed& asBase = child;
  // Asked through the base, the object still reports its own class, so getClass() is dispatched on
  // the real type.
  EXPECT_EQ(asBase.getClass(), &HashedChild::classRecord);
  Hashed* created = static_cast<Hashed*>(HashedChild::classRecord.createObject());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->getClass(), &HashedChild::classRecord);
  // The caller owns what createObject() returns. Deleting it through the base works because Hashed
  // has a virtual destructor.
  delete created;
  EXPECT_EQ(Hashed::classRecord.createObject(), nullptr);
}

TEST(RuntimeClassTest, ProcessRegistryHoldsEngineClasses) {
  RuntimeClassManager* registry = RuntimeClassManager::getInstance();
  EXPECT_EQ(registry, RuntimeClassManager::getInstance());
  // The hashes are written out as numbers so that a change to hashString() is noticed here;
  // calling it on both sides would hide that.
  RuntimeClass* basicLink = registry->findByHash(0x1D88B430);  // hashString("BasicLink")
  RuntimeClass* qovBase = registry->findByHash(0x6696FF31);    // hashString("QovBase")
  EXPECT_EQ(basicLink, &BasicLink::classRecord);
  EXPECT_EQ(qovBase, &QovBase::classRecord);
  EXPECT_EQ(QovBase::classRecord.parentClass, &BasicLink::classRecord);
  EXPECT_NE(QovBase::classRecord.factory, nullptr);
  // Found by the hash of the source name, although the record's own name is only the text form of
  // that hash.
  EXPECT_EQ(registry->findByHash(hashString("HashedChild")), &HashedChild::classRecord);
  EXPECT_EQ(registry->findByHash(0x12345678), nullptr);
}

TEST(RuntimeClassTest, ProcessRegistryNamesAreUniqueAndWellFormed) {
  std::vector<std::string> names;
  for (RuntimeClass* c = RuntimeClassManager::getInstance()->classList; c; c = c->nextClass) {
    names.push_back(c->name);
    // A leading '_' marks a name made from the hash, so it must match the hash's text. For other
    // names the hash must follow from the name.
    if (c->name[0] == '_') {
      EXPECT_EQ(c->name, RuntimeClass::hashName(c->hash)) << "hash name of " << c->name;
    } else {
      EXPECT_EQ(c->hash, hashString(c->name.c_str())) << c->name;
    }
  }
  // Sorting puts equal names side by side, where adjacent_find can see them.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name is registered twice";
}

TEST(RuntimeClassTest, CreateByID) {
  LocalRegistry local;
  // Registered first, yet it gets ID 1, because "Abstract" sorts before "BasicLink" and takes ID
  // 0.
  local.add("BasicLink", nullptr, &qovCreateObject<BasicLink>);
  local.add("Abstract");
  local.registry.assignClassIDs();
  BasicLink* created = static_cast<BasicLink*>(local.registry.createObject(1));
  ASSERT_NE(created, nullptr);
  // The object reports the static record of its C++ class, not the local descriptor whose factory
  // made it.
  EXPECT_EQ(created->getClass(), &BasicLink::classRecord);
  delete created;
  EXPECT_EQ(local.registry.createObject(0), nullptr);   // "Abstract" has no factory
  EXPECT_EQ(local.registry.createObject(7), nullptr);   // no such ID
}
