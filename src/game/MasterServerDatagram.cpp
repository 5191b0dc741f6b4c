#include "game/MasterServerDatagram.h"

#include <cmath>

#include "net/Packet.h"

void MasterServerDatagram::writeMagic(Packet& p) {
  uint8_t magic[4] = {uint8_t(MAGIC), uint8_t(MAGIC >> 8), uint8_t(MAGIC >> 16), uint8_t(MAGIC >> 24)};
  p.doBytes(magic, 4);
}

void MasterServerDatagram::writeHeartbeat(Packet& p, const Heartbeat& h) {
  writeMagic(p);
  int32_t kind = HEARTBEAT;
  p.doInt(kind);
  bool hosting = h.bHosting, reply = h.bReplyRequested, doNotMatch = h.bDoNotMatch, friends = h.bFriendsGame;
  p.doBool(hosting);
  p.doBool(reply);
  p.doBool(doNotMatch);
  uint8_t language = static_cast<uint8_t>(h.language < 0 ? 0 : h.language);
  p.doBytes(&language, 1);
  std::string name = h.gameName.substr(0, GAME_NAME_LIMIT);
  p.doUString(name, GAME_NAME_LIMIT);
  double version = h.version;
  p.doDouble32(version);
  p.doBool(friends);
  Vec3 location = h.location;
  p.doVector3(location);
  int32_t range = h.searchRange, clients = h.bHosting ? h.clients : 0, maxPlayers = h.maxPlayers;
  p.doInt(range);
  p.doInt(clients);
  p.doInt(maxPlayers);
  std::string keyword = h.keyword.substr(0, KEYWORD_CHARACTERS);
  p.doUString(keyword, KEYWORD_LIMIT);
}

void MasterServerDatagram::writeWithdrawal(Packet& p) {
  writeMagic(p);
  int32_t kind = WITHDRAW;
  p.doInt(kind);
}

void MasterServerDatagram::writeProbe(Packet& p) { writeMagic(p); }

bool MasterServerDatagram::read(Packet& p, Reply& out, bool bInGame) {
  out = Reply();
  int32_t kind = -1;
  p.doInt(kind);
  if (p.hasError()) return false;
  out.kind = kind;
  switch (kind) {
    case MASTERERROR:
      p.doUString(out.errorText);
      if (out.errorText.size() > ERROR_TEXT_SHOWN) out.errorText.resize(ERROR_TEXT_SHOWN);
      break;
    case REGISTERED:
      p.doDouble32(out.interval);
      if (!p.hasError() && !(std::isfinite(out.interval) && out.interval >= MIN_INTERVAL))
        p.fail("unusable heartbeat interval");
      break;
    case MATCH:
      p.doBool(out.bHost);
      p.doAddress(out.peer);
      if (!bInGame) p.doVector3(out.location);
      break;
    default:
      break;
  }
  return !p.hasError();
}
