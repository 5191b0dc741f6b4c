// Text from outside is cleaned of control bytes where it enters: the game's own colour markup
// and glyph escapes survive, every other control byte goes.
#include "net/RemoteText.h"

#include <gtest/gtest.h>

#include "net/Packet.h"
#include "support/NetFixture.h"

TEST(RemoteTextTest, ControlBytesGoReadableSequencesStay) {
  const struct Case {
    std::string in, out;
  } cases[] = {
      {"plain name", "plain name"},
      {"x\x1ey", "xy"},                                        // markup byte alone
      {"\x1e{ff0000}red", "\x1e{ff0000}red"},                  // readable colour markup
      {"\x1e{ff00}a", "{ff00}a"},                              // too few digits
      {"\x1e{gg0000}a", "{gg0000}a"},                          // not hex
      {"\x1e{ff0000", "{ff0000"},                              // cut short
      {"\x1e{0xff00}a", "{0xff00}a"},                          // eight characters, not six digits
      {"\x1e{C0fFeE}a", "\x1e{C0fFeE}a"},                      // either case of hex digit
      {"a\x1f\x81\x82" "b", "a\x1f\x81\x82" "b"},              // glyph escape
      {"a\x1f" "bc", "abc"},                                    // escape without high bytes
      {"a\x1f\x81", "a\x81"},                                   // cut escape
      {std::string("a\0b", 3), "ab"},
      {"tab\there\r\nbell\x07\x7f", "tabherebell"},
      {"\xe9t\xe9 \xa3", "\xe9t\xe9 \xa3"},                    // code-page letters stay
  };
  for (const Case& c : cases) EXPECT_EQ(RemoteText::cleaned(c.in), c.out) << c.in;
}

TEST(RemoteTextTest, EveryByteValueIsEitherKeptOrRemoved) {
  for (int b = 0; b < 256; b++) {
    const std::string in = std::string("a") + char(b) + "z";
    const std::string out = RemoteText::cleaned(in);
    const bool control = b < 0x20 || b == 0x7F;
    EXPECT_EQ(out, control ? std::string("az") : in) << b;
  }
}

// Strings read from a packet (names, reasons, chat and message lines) arrive cleaned.
TEST(RemoteTextTest, PacketStringsAreCleanedOnRead) {
  Packet writer(Packet::MODE_SKIP1, 256);
  std::string name = "x\x1ey\x1f!";
  writer.doUString(name);
  std::unique_ptr<Packet> reader(readerOf(contentOf(writer)));
  std::string read;
  reader->doUString(read);
  EXPECT_FALSE(reader->hasError());
  EXPECT_EQ(read, "xy!");
}
