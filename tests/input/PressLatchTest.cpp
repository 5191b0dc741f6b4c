#include "platform/dinput8/PressLatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plays a script on button 0 of a latch: 'd' a press, 'u' a release, '|' a read, whose result
// ('1' down, '0' up) is returned in order.
std::string play(PressLatch<2>& latch, const std::string& script) {
  std::string reads;
  bool bHeld = false;
  for (char c : script) {
    if (c == 'd') {
      bHeld = true;
      latch.press(0);
    } else if (c == 'u') {
      bHeld = false;
    } else {
      reads += latch.read(0, bHeld) ? '1' : '0';
    }
  }
  return reads;
}

}  // namespace

TEST(PressLatchTest, EveryPressIsReadDownOnceWithAnUpBetween) {
  struct Case {
    const char* what;
    const char* script;
    const char* reads;
  };
  const Case cases[] = {
      {"nine taps between two reads", "dududududududududu||||||||||||||||||", "101010101010101010"},
      {"taps, the last one held", "dudud||||||", "101011"},
      {"a held press, then two taps", "d||dudu|||||", "1101010"},
      {"a release and press between reads of a held button", "d||ud||u||", "110100"},
  };
  for (const Case& c : cases) {
    PressLatch<2> latch;
    EXPECT_EQ(play(latch, c.script), c.reads) << c.what;
  }
}

TEST(PressLatchTest, ButtonsKeepTheirOwnPressesAndAClearForgetsThem) {
  PressLatch<2> latch;
  for (int i = 0; i < 3; ++i) latch.press(1);
  EXPECT_EQ(play(latch, "|||"), "000") << "button 0 had no press";
  std::string reads;
  for (int i = 0; i < 5; ++i) reads += latch.read(1, false) ? '1' : '0';
  EXPECT_EQ(reads, "10101");

  latch.press(0);
  latch.press(1);
  latch.clear();
  EXPECT_FALSE(latch.read(0, false));
  EXPECT_FALSE(latch.read(1, false));
}

// A flood of presses (a stuck key repeater, hostile input) waits no longer than the cap allows.
TEST(PressLatchTest, AFloodOfPressesIsCapped) {
  PressLatch<2> latch;
  for (int i = 0; i < 100000; ++i) latch.press(0);
  int downs = 0;
  for (int i = 0; i < 4 * PressLatch<2>::MAX_WAITING; ++i) downs += latch.read(0, false) ? 1 : 0;
  EXPECT_EQ(downs, PressLatch<2>::MAX_WAITING);
}
