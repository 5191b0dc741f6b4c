// Range-checked varints of replicated fields and integer call arguments.
#include "weapons/WeaponsCall.h"

#include <climits>
#include <string>
#include <memory>

#include "net/Packet.h"
#include "support/NetFixture.h"
#include "support/TestEngine.h"

namespace {

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(WeaponsCallTest, DoIntInRangeTakesValuesInsideAndKeepsTheOldOneOtherwise) {
  TestEngine engine;
  // A value outside the range names the field; INT32_MIN is beyond what the varint carries.
  struct Case {
    int32_t sent;
    bool taken;
    const char* reason;
  } cases[] = {{-2, true, ""},          {0, true, ""},
               {5, true, ""},           {-3, false, "test value"},
               {6, false, "test value"}, {INT32_MAX, false, "test value"},
               {INT32_MIN, false, "varint out of range"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sent " << c.sent);
    Packet out(Packet::MODE_SKIP1);
    int32_t sent = c.sent;
    // The writer never refuses: a bad value is the sender's fault, caught by the receiver.
    EXPECT_TRUE(doIntInRange(out, sent, -2, 5, "test value"));
    int32_t trailer = 77;
    out.doInt(trailer);
    std::string before = engine.logText();

    std::unique_ptr<Packet> in(readerOf(contentOf(out)));
    int32_t field = 3;
    EXPECT_EQ(doIntInRange(*in, field, -2, 5, "test value"), c.taken);
    EXPECT_EQ(field, c.taken ? c.sent : 3);
    EXPECT_EQ(in->hasError(), !c.taken);
    std::string added = engine.logText().substr(before.size());
    EXPECT_EQ(countOf(added, "WARNING: "), c.taken ? 0 : 1) << added;
    if (!c.taken) {
      EXPECT_NE(added.find(c.reason), std::string::npos) << added;
    }
    if (c.taken) {
      int32_t next = 0;
      in->doInt(next);
      EXPECT_EQ(next, 77);
    }
  }
}

TEST(WeaponsCallTest, DoIntInRangeOnATruncatedPacketLeavesTheFieldAlone) {
  TestEngine engine;
  Packet out(Packet::MODE_SKIP1);
  int32_t big = 1 << 20;  // a varint of several bytes
  out.doInt(big);
  Bytes bytes = contentOf(out);
  bytes.resize(bytes.size() - 1);
  std::unique_ptr<Packet> in(readerOf(bytes));
  int32_t field = 9;
  EXPECT_FALSE(doIntInRange(*in, field, 0, INT32_MAX, "test value"));
  EXPECT_TRUE(in->hasError());
  EXPECT_EQ(field, 9);
}

}  // namespace
