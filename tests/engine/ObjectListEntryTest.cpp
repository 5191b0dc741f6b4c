#include "engine/ObjectListEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {
// Objects on the stack, with zeros where the allocator keeps its sizes: freeing an entry stops the
// process in every build.
struct LiveObject {
  uint64_t before[2] = {};
  ObjectListEntry entry{nullptr};
};

// Ends the process with 0 when the list unlinked the entries of both objects.
[[noreturn]] void deleteTheListBeforeItsObjects() {
  LiveObject first;
  LiveObject second;
  auto* list = new BasicLink;
  list->appendChild(&first.entry);
  list->appendChild(&second.entry);
  delete list;
  std::_Exit(first.entry.parent == nullptr && second.entry.parent == nullptr ? 0 : 1);
}
}  // namespace

// The engine's list of live objects holds an entry that lives inside each object. A list that
// goes first (the engine of a start-up that failed) unlinks the entries and frees none: freeing
// one frees part of a live object.
TEST(ObjectListEntryDeathTest, ListThatGoesFirstUnlinksTheEntriesOfLiveObjectsAndFreesNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(deleteTheListBeforeItsObjects(), ::testing::ExitedWithCode(0), "");
}
