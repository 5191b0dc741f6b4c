// The master-server datagrams byte by byte, and the checked reading of the replies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "game/MasterServerDatagram.h"
#include "net/Packet.h"
#include "support/NetFixture.h"
#include "support/TestEngine.h"

namespace {

// Runs a writer that needs nothing but the packet on a fresh one and returns the bytes it left.
// writeHeartbeat takes a second argument, so the heartbeat loop below builds its own packet in the
// same mode.
Bytes written(void (*write)(Packet&)) {
  Packet p(Packet::MODE_SKIP1);
  write(p);
  return contentOf(p);
}

// Compares whole datagrams with literal bytes, so a reordered, widened or dropped field fails here
// even if a reader were changed to match.
TEST(MasterServerDatagramTest, HeartbeatsCarryTheirFieldsInOrder) {
  TestEngine engine;
  MasterServerDatagram::Heartbeat registration;
  registration.bReplyRequested = true;
  registration.bDoNotMatch = true;
  registration.bFriendsGame = true;
  registration.language = -1;
  registration.gameName = "QZ5";
  registration.version = 3.72;
  registration.searchRange = 1;
  registration.maxPlayers = 4;
  registration.clients = 3;  // not hosting: sent as 0
  // The copy is taken once the registration is filled in, so game name, version and maxPlayers
  // carry over and just the fields assigned below differ. A later change to registration would not
  // reach it.
  MasterServerDatagram::Heartbeat hosting = registration;
  hosting.bReplyRequested = hosting.bDoNotMatch = hosting.bFriendsGame = false;
  hosting.bHosting = true;
  hosting.language = 2;
  hosting.searchRange = 2;
  hosting.clients = 2;
  // The text has 21 characters, so the datagram ends with "orbit-and-a-hal" and the length before
  // it is 15.
  hosting.keyword = "orbit-and-a-half-more";  // 15 characters are sent
  struct Case {
    const char* what;
    MasterServerDatagram::Heartbeat heartbeat;
    Bytes bytes;
  } cases[] = {
      {"registration of a friends game",
       registration,
       {0xFB, 0xFC, 0xFD, 0xFE, 0x01, 0x0E, 0x00, 0x03, 0x7F, 0x74, 0x1B, 0x7B, 0x14, 0x6E, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xBC, 0x01, 0x00, 0x04, 0x00}},
      {"hosting",
       hosting,
       {0xFB, 0xFC, 0xFD, 0xFE, 0x01, 0x01, 0x02, 0x03, 0x7F, 0x74, 0x1B, 0x7B, 0x14, 0x6E, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x02, 0x04, 0x0F, 0x41, 0x5C, 0x4C, 0x47, 0x5A,
        0x03, 0x4F, 0x40, 0x4A, 0x03, 0x4F, 0x03, 0x46, 0x4F, 0x42}},
  };
  for (const Case& k : cases) {
    Packet p(Packet::MODE_SKIP1);
    MasterServerDatagram::writeHeartbeat(p, k.heartbeat);
    EXPECT_EQ(contentOf(p), k.bytes) << k.what;
  }
  // A withdrawal is the four bytes that also open a heartbeat plus one kind byte; the probe is
  // those four alone.
  EXPECT_EQ(written(MasterServerDatagram::writeWithdrawal), (Bytes{0xFB, 0xFC, 0xFD, 0xFE, 0x04}));
  EXPECT_EQ(written(MasterServerDatagram::writeProbe), (Bytes{0xFB, 0xFC, 0xFD, 0xFE}));
}

TEST(MasterServerDatagramTest, RepliesAreReadWithChecks) {
  TestEngine engine;
  using D = MasterServerDatagram;
  struct Case {
    const char* what;
    Bytes bytes;
    // Decides whether a MATCH must carry a location: eight bytes ending after the address are
    // accepted with true and refused with false.
    bool bInGame;
    // The expected result of read. Length is not the whole test: an interval of 0 or NaN is
    // refused although its bytes are complete, while an unknown kind such as 9 is accepted and
    // left to the caller.
    bool valid;
    // Compared for accepted replies alone; in the refused rows it has no effect.
    int kind;
  } cases[] = {
      {"REGISTERED 60 s", {0x02, 0x00, 0x00, 0x70, 0x42}, false, true, D::REGISTERED},
      {"MASTERERROR abc", {0x00, 0x03, 0x4F, 0x4C, 0x4D}, false, true, D::MASTERERROR},
      {"MATCH as host", {0x03, 0x01, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC}, false,
       true, D::MATCH},
      {"MATCH in play without location", {0x03, 0x00, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E}, true, true, D::MATCH},
      {"unknown kind", {0x09, 0x55}, false, true, 9},
      {"empty", {}, false, false, -1},
      {"REGISTERED cut short", {0x02, 0x00, 0x00}, false, false, D::REGISTERED},
      {"REGISTERED with 0 s", {0x02, 0x00, 0x00, 0x00, 0x00}, false, false, D::REGISTERED},
      {"REGISTERED with NaN", {0x02, 0x00, 0x00, 0xC0, 0x7F}, false, false, D::REGISTERED},
      {"MATCH without address", {0x03, 0x01, 0x02, 0x01}, false, false, D::MATCH},
      {"MATCH without location", {0x03, 0x01, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E}, false, false, D::MATCH},
      {"MASTERERROR text past the end", {0x00, 0x05, 0x4F}, false, false, D::MASTERERROR},
  };
  for (const Case& k : cases) {
    std::unique_ptr<Packet> p(readerOf(k.bytes));
    D::Reply reply;
    EXPECT_EQ(D::read(*p, reply, k.bInGame), k.valid) << k.what;
    if (k.valid) {
      EXPECT_EQ(reply.kind, k.kind) << k.what;
    }
  }
  // The table checks no more than the kind of a reply, so one complete MATCH is read again here
  // for its fields.
  std::unique_ptr<Packet> p(readerOf({0x03, 0x01, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC}));
  D::Reply match;
  ASSERT_TRUE(D::read(*p, match, false));
  EXPECT_TRUE(match.bHost);
  // The port arrives low byte first: 0x61, 0x1E gives 0x1E61, which is 7777. The address bytes are
  // reversed in the same way.
  EXPECT_EQ(match.peer.toString(), "192.168.1.2:7777");
  EXPECT_EQ(match.location, Vec3(0.0f, 0.0f, -1.0f));
  p.reset(readerOf({0x02, 0x00, 0x00, 0x70, 0x42}));
  D::Reply registered;
  ASSERT_TRUE(D::read(*p, registered, false));
  EXPECT_EQ(registered.interval, 60.0);
}

// An overlong text that is really present is shortened and the reply accepted, unlike the row
// above whose text runs past the end of the data.
TEST(MasterServerDatagramTest, LongErrorTextsAreCutForTheScreen) {
  TestEngine engine;
  Packet p(Packet::MODE_SKIP1);
  int32_t kind = MasterServerDatagram::MASTERERROR;
  std::string text(900, 'x');
  // Kind first, then text: the order in which read takes them.
  p.doInt(kind);
  p.doUString(text);
  std::unique_ptr<Packet> in(readerOf(contentOf(p)));
  MasterServerDatagram::Reply reply;
  ASSERT_TRUE(MasterServerDatagram::read(*in, reply, false));
  EXPECT_EQ(reply.errorText, std::string(MasterServerDatagram::ERROR_TEXT_SHOWN, 'x'));
}

}  // namespace
