#pragma once
// Heartbeats of the game's master-server exchange, for the tests of the lobby.
#include <cstdint>
#include <string>
#include <vector>

#include "game/MasterServerDatagram.h"
#include "net/Packet.h"

// A waiting game of this version: a friends game when it has a keyword.
inline MasterServerDatagram::Heartbeat lobbyWaitingGame(bool bReply, const std::string& keyword = "") {
  MasterServerDatagram::Heartbeat h;
  h.bReplyRequested = bReply;
  h.gameName = "QZ5";
  h.version = 3.72;
  h.maxPlayers = 4;
  h.bFriendsGame = !keyword.empty();
  h.keyword = keyword;
  return h;
}

// A game's WITHDRAW (the end of its session), as the game writes it.
inline std::vector<uint8_t> lobbyWithdrawBytes() { return {0xFB, 0xFC, 0xFD, 0xFE, 0x04}; }

// The datagram as the game writes it.
inline std::vector<uint8_t> lobbyHeartbeatBytes(const MasterServerDatagram::Heartbeat& h) {
  Packet p(Packet::MODE_SKIP1, 256);
  MasterServerDatagram::writeHeartbeat(p, h);
  return std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + p.getSize());
}
