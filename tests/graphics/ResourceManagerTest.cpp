/*
 * Checks the two-way lookup between resource names and object pointers. Names are exact,
 * case-sensitive keys that may be added once, while one object may have several names. Failures
 * surface as FatalError, whose message the tests search.
 */
#include "graphics/ResourceManager.h"

#include <gtest/gtest.h>

#include "engine/QovBase.h"
#include "support/TestEngine.h"

namespace {

class ResourceManagerTest : public ::testing::Test {
protected:
  // Declared first, so it exists before the three objects are built and outlives them.
  TestEngine engine;
  // Members of the fixture, so the tests rely on the manager not deleting what is registered with
  // it.
  QovBase texture, frame0, frame1;
};

TEST_F(ResourceManagerTest, FindsByExactNameAndNamesByPointer) {
  ResourceManager resources;
  // Passing false turns a missing name into nullptr; by default it is fatal.
  EXPECT_EQ(resources.find("mousePointer:0", false), nullptr);
  resources.addResource("mousePointer", &texture);
  resources.addResource("mousePointer:0", &frame0);
  EXPECT_EQ(resources.find("mousePointer"), &texture);
  EXPECT_EQ(resources.find("mousePointer:0", true), &frame0);
  EXPECT_EQ(resources.find("MousePointer", false), nullptr);
  EXPECT_EQ(resources.findName(&frame0), "mousePointer:0");
  EXPECT_EQ(resources.findName(&frame1), "");
  EXPECT_EQ(resources.findName(nullptr), "");
}

TEST_F(ResourceManagerTest, MissingNamesAndDuplicatesAreFatal) {
  ResourceManager resources;
  try {
    resources.find("ship:7");
    ADD_FAILURE();
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("Could not find resource 'ship:7'."), std::string::npos);
  }
  resources.addResource("ship", &texture);
  try {
    resources.addResource("ship", &texture);
    ADD_FAILURE();
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("map.find(key)==map.end()"), std::string::npos);
  }
  // The rejected duplicate left the count unchanged.
  EXPECT_EQ(resources.count, 1);
}

TEST_F(ResourceManagerTest, OnePointerUnderTwoNamesKeepsTheFirstName) {
  {
    // The inner scope destroys the manager so that its closing log line can be read; it counts
    // four names, not three objects.
    ResourceManager resources;
    resources.addResource("first", &texture);
    resources.addResource("second", &texture);
    EXPECT_EQ(resources.find("second"), &texture);
    EXPECT_EQ(resources.findName(&texture), "first");
    resources.addResource("ship:0", &frame0);
    resources.addResource("ship:1", &frame1);
    EXPECT_EQ(resources.count, 4);
  }
  EXPECT_NE(engine.logText().find("Destroying 4 resources."), std::string::npos);
}

}  // namespace
