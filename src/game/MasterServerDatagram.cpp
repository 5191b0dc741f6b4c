/*
 * Turns heartbeats, withdrawals, probes and replies into packet bytes and back. One serialize
 * function serves both directions of a message, so the order of its calls is the wire format and
 * reader and writer cannot drift apart. Requests start with the magic bytes, replies directly with
 * their kind.
 */
#include "game/MasterServerDatagram.h"

#include <cmath>

#include "net/Packet.h"

void MasterServerDatagram::writeMagic(Packet& p) {
  // Shifting puts the lowest byte first whatever the byte order of the machine.
  uint8_t magic[4] = {uint8_t(MAGIC), uint8_t(MAGIC >> 8), uint8_t(MAGIC >> 16), uint8_t(MAGIC >> 24)};
  p.doBytes(magic, 4);
}

void MasterServerDatagram::writeHeartbeat(Packet& p, const Heartbeat& h) {
  writeMagic(p);
  int32_t kind = HEARTBEAT;
  p.doInt(kind);
  // The limits are applied to a copy, since the caller's heartbeat is const and the serializer
  // needs a writable one.
  Heartbeat sent = h;
  if (sent.language < 0) sent.language = 0;
  sent.gameName = sent.gameName.substr(0, GAME_NAME_LIMIT);
  if (!sent.bHosting) sent.clients = 0;
  sent.keyword = sent.keyword.substr(0, KEYWORD_CHARACTERS);
  serializeHeartbeat(p, sent);
}

// The fields after the kind, in both directions.
void MasterServerDatagram::serializeHeartbeat(Packet& p, Heartbeat& h) {
  p.doBool(h.bHosting);
  p.doBool(h.bReplyRequested);
  p.doBool(h.bDoNotMatch);
  // The language travels as one byte, so only 0 to 255 survive the trip.
  uint8_t language = static_cast<uint8_t>(h.language);
  p.doBytes(&language, 1);
  h.language = language;
  p.doUString(h.gameName, GAME_NAME_LIMIT);
  p.doDouble32(h.version);
  p.doBool(h.bFriendsGame);
  p.doVector3(h.location);
  int32_t range = h.searchRange, clients = h.clients, maxPlayers = h.maxPlayers;
  p.doInt(range);
  p.doInt(clients);
  p.doInt(maxPlayers);
  h.searchRange = range;
  h.clients = clients;
  h.maxPlayers = maxPlayers;
  p.doUString(h.keyword, KEYWORD_LIMIT);
}

bool MasterServerDatagram::readRequest(Packet& p, int& kind, Heartbeat& h) {
  uint8_t magic[4] = {};
  p.doBytes(magic, 4);
  if (p.hasError() || magic[0] != uint8_t(MAGIC) || magic[1] != uint8_t(MAGIC >> 8) ||
      magic[2] != uint8_t(MAGIC >> 16) || magic[3] != uint8_t(MAGIC >> 24))
    return false;
  int32_t k = -1;
  p.doInt(k);
  kind = k;
  // Reset before reading, so a request other than HEARTBEAT leaves defaults in h.
  h = Heartbeat();
  if (!p.hasError() && kind == HEARTBEAT) serializeHeartbeat(p, h);
  return !p.hasError();
}

void MasterServerDatagram::writeWithdrawal(Packet& p) {
  writeMagic(p);
  int32_t kind = WITHDRAW;
  p.doInt(kind);
}

void MasterServerDatagram::writeProbe(Packet& p) { writeMagic(p); }

bool MasterServerDatagram::read(Packet& p, Reply& out, bool bInGame) {
  // Callers may use the fields only when true is returned; a read that fails midway can leave some
  // of them filled.
  out = Reply();
  serializeReply(p, out, bInGame);
  return !p.hasError();
}

void MasterServerDatagram::writeReply(Packet& p, const Reply& reply) {
  Reply sent = reply;
  serializeReply(p, sent, false);
}

void MasterServerDatagram::serializeReply(Packet& p, Reply& r, bool bInGame) {
  int32_t kind = r.kind;
  p.doInt(kind);
  if (p.hasError()) return;
  r.kind = kind;
  switch (kind) {
    case MASTERERROR:
      p.doUString(r.errorText);
      // The cut follows the transfer, so writing sends the text uncut by this limit and shortens
      // only the copy.
      if (r.errorText.size() > ERROR_TEXT_SHOWN) r.errorText.resize(ERROR_TEXT_SHOWN);
      break;
    case REGISTERED:
      p.doDouble32(r.interval);
      // The finite test also refuses NaN and infinity: 1.0 passes, 0.5 fails the packet.
      if (!p.hasError() && !(std::isfinite(r.interval) && r.interval >= MIN_INTERVAL))
        p.fail("unusable heartbeat interval");
      break;
    case MATCH:
      p.doBool(r.bHost);
      p.doAddress(r.peer);
      // In play the location stays unread and keeps its default.
      if (!bInGame) p.doVector3(r.location);
      break;
    default:
      break;
  }
}
