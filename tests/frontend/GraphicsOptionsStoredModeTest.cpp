// The video-mode item keeps the record inside the modes it offers: a stored desktop size (4), or
// 320 x 240 while the debug mode is locked, is shown and kept as the nearest offered mode.
#include <gtest/gtest.h>

#include "frontend/ContextGraphicsOptions.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemTextSelector.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/OptionPageFixture.h"

namespace {

class GraphicsOptionsStoredModeTest : public OptionPageFixture {};

TEST_F(GraphicsOptionsStoredModeTest, StoredModeOutsideTheOfferedRangeIsClampedIntoIt) {
  const struct {
    bool bDebugLocked;
    int32_t stored, shown;
  } cases[] = {
      {true, 4, 3}, {false, 4, 3}, {true, 0, 1}, {false, 0, 0}, {true, 2, 2}, {true, -7, 1}, {false, 99, 3},
  };
  for (const auto& c : cases) {
    qov->bDebugLocked = c.bDebugLocked;
    settings().videoMode = c.stored;
    ContextGraphicsOptions* page = open(new ContextGraphicsOptions);
    EXPECT_EQ(settings().videoMode, c.shown) << c.stored << (c.bDebugLocked ? " locked" : " unlocked");
    EXPECT_EQ(page->videoModeItem->valueText(), std::string(qov->language->get(TextId::ENUMVIDEOMODES0 + c.shown))) << c.stored;
    page->bDone = 1;
    frame();
  }
  qov->bDebugLocked = true;
}

}  // namespace
