#pragma once
// The datagrams of the master-server exchange: what the game sends to the master server
// (HEARTBEAT, WITHDRAW) and to a matched peer (probe), each starting with the four magic bytes
// FB FC FD FE, and the checked reading of the master server's replies (MASTERERROR, REGISTERED,
// MATCH), which start with their kind. A reply that is cut short, carries an over-long text or
// an unusable interval is reported as malformed and changes nothing. The other direction
// (reading requests, writing replies) serves the stand-in master server, from the same fields.
#include <cstdint>
#include <string>

#include "engine/Vec3.h"
#include "net/NetAddress.h"

class Packet;

class MasterServerDatagram {
public:
  static constexpr uint32_t MAGIC = 0xFEFDFCFB;
  enum Kind { MASTERERROR = 0, HEARTBEAT = 1, REGISTERED = 2, MATCH = 3, WITHDRAW = 4 };
  static constexpr int GAME_NAME_LIMIT = 32;
  static constexpr int KEYWORD_LIMIT = 16;
  static constexpr int KEYWORD_CHARACTERS = 15;
  // Error texts are cut to this many bytes for the screen.
  static constexpr size_t ERROR_TEXT_SHOWN = 200;
  // Shortest heartbeat interval taken from a REGISTERED reply.
  static constexpr double MIN_INTERVAL = 1.0;

  struct Heartbeat {
    bool bHosting = false;
    bool bReplyRequested = false;
    bool bDoNotMatch = false;
    bool bFriendsGame = false;
    int language = 0;  // negative values are sent as 0
    std::string gameName;
    double version = 0.0;
    Vec3 location{0.0f, 0.0f, -1.0f};
    int searchRange = 0;
    int clients = 0;
    int maxPlayers = 0;
    std::string keyword;  // at most KEYWORD_CHARACTERS are sent
  };

  struct Reply {
    int kind = -1;
    std::string errorText;  // MASTERERROR
    double interval = 0.0;  // REGISTERED
    bool bHost = false;     // MATCH
    NetAddress peer;        // MATCH
    Vec3 location;          // MATCH, unless read in play
  };

  static void writeHeartbeat(Packet& p, const Heartbeat& h);
  static void writeWithdrawal(Packet& p);
  static void writeProbe(Packet& p);

  // Reads a reply from its first byte. bInGame: a MATCH carries no location worth reading.
  // False for a malformed reply (one WARNING line); unknown kinds read as their kind only.
  static bool read(Packet& p, Reply& out, bool bInGame);

  // The master server's side: a request from its magic on (kind HEARTBEAT fills `h`; WITHDRAW
  // and unknown kinds carry nothing more); false when the magic is missing or it is malformed.
  static bool readRequest(Packet& p, int& kind, Heartbeat& h);
  static void writeReply(Packet& p, const Reply& reply);

private:
  static void writeMagic(Packet& p);
  static void serializeHeartbeat(Packet& p, Heartbeat& h);
  static void serializeReply(Packet& p, Reply& r, bool bInGame);
};
