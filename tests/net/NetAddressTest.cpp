/*
 * Checks how NetAddress is built from numbers, names and "host:port" text, how it is stored, and
 * how it prints and compares. The fixture replaces the socket layer's resolver with a fake one
 * that knows a few names and counts its calls, so the tests can tell whether an address needed a
 * lookup.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "net/NetAddress.h"
#include "platform/socket/WinSock.h"

namespace {

int lookups = 0;

// Names the tests may look up; everything else does not resolve. No test reaches real DNS.
bool fakeResolver(const char* name, uint32_t* ip) {
  // Counted before the name is examined, so failed lookups count too.
  ++lookups;
  // Only the capital spelling is known here. Lower-case "localhost" has to be handled without the
  // resolver, or it would not resolve.
  if (std::strcmp(name, "LOCALHOST") == 0) { *ip = 0x7F000001; return true; }
  if (std::strcmp(name, "game.example") == 0) { *ip = 0x0A000005; return true; }
  unsigned a, b, c, d;
  if (std::sscanf(name, "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
    *ip = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
  }
  return false;
}

class NetAddressTest : public ::testing::Test {
protected:
  void SetUp() override {
    lookups = 0;
    winsock::setResolverForTests(&fakeResolver);
  }
  // The resolver is global, so it is reset for the tests that follow.
  void TearDown() override { winsock::setResolverForTests(nullptr); }
};

}  // namespace

TEST_F(NetAddressTest, TextFormsOfNumericAddresses) {
  EXPECT_EQ(NetAddress().toString(), "0.0.0.0:0");
  NetAddress a(0x7F000001, 23006);
  EXPECT_EQ(a.toString(), "127.0.0.1:23006");
  EXPECT_EQ(a.getIP(), 0x7F000001u);
  EXPECT_EQ(a.getPort(), 23006);
  // Stored in network byte order, family AF_INET, 16 bytes.
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(a.getSockAddr());
  EXPECT_EQ(raw[0] | (raw[1] << 8), winsock::AF_INET);
  // Port 23006 is 0x59DE, high byte first.
  EXPECT_EQ(raw[2], 0x59);
  EXPECT_EQ(raw[3], 0xDE);
  EXPECT_EQ(raw[4], 127);
  EXPECT_EQ(raw[7], 1);
  EXPECT_EQ(sizeof(NetAddress), 16u);
}

TEST_F(NetAddressTest, LocalhostNeedsNoLookupButOtherNamesDo) {
  NetAddress local("localhost", 0);
  EXPECT_EQ(local.toString(), "127.0.0.1:0");
  EXPECT_EQ(lookups, 0);
  NetAddress capitals("LOCALHOST", 77);
  EXPECT_EQ(capitals.toString(), "127.0.0.1:77");
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(NetAddress("game.example", 9).toString(), "10.0.0.5:9");
}

TEST_F(NetAddressTest, UnresolvableNameFallsBackToLocalhostPortZero) {
  // The requested port is dropped together with the name.
  EXPECT_EQ(NetAddress("no.such.host", 23006).toString(), "127.0.0.1:0");
  EXPECT_EQ(NetAddress::fromText("no.such.host:23006").toString(), "127.0.0.1:0");
}

TEST_F(NetAddressTest, FromTextReadsHostAndLow16BitsOfThePort) {
  // A port keeps its low 16 bits: 70000 - 65536 = 4464. An absent or non-numeric port reads as 0.
  const std::pair<const char*, const char*> cases[] = {
      {"localhost:23006", "127.0.0.1:23006"},
      {"192.168.1.2", "192.168.1.2:0"},
      {"10.0.0.1:70000", "10.0.0.1:4464"},
      {"10.0.0.1:abc", "10.0.0.1:0"},
      {"game.example:5", "10.0.0.5:5"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(NetAddress::fromText(text).toString(), expected) << text;
}

// Only the shape is checked: numbers may be out of range, text may follow the port, and names are
// refused without a lookup.
TEST_F(NetAddressTest, ValidTextIsFourNumbersAndAPort) {
  EXPECT_TRUE(NetAddress::isValidText("1.2.3.4:5"));
  EXPECT_TRUE(NetAddress::isValidText("300.1.1.1:99999"));
  EXPECT_TRUE(NetAddress::isValidText("1.2.3.4:5 trailing"));
  EXPECT_FALSE(NetAddress::isValidText("1.2.3.4"));
  EXPECT_FALSE(NetAddress::isValidText("game.example:23006"));
  EXPECT_FALSE(NetAddress::isValidText(""));
  EXPECT_EQ(lookups, 0);
}

TEST_F(NetAddressTest, EqualityComparesAddressAndPortOnly) {
  NetAddress a(0x0A000001, 5);
  NetAddress b(0x0A000001, 5);
  reinterpret_cast<uint8_t*>(b.getSockAddr())[12] = 0xAA;  // the padding bytes differ
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == NetAddress(0x0A000001, 6));
  EXPECT_FALSE(a == NetAddress(0x0A000002, 5));
}
