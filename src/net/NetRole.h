#pragma once
// The replication end of a network host: the table of replicated objects by object UID, the
// outgoing command packet of the current network step, the shared random generator and the
// role's own network clock. While a role ticks or renders it is THEROLE, the active role.
//
// Command stream: commands back to back, no count, no terminator; each opens with a 2-bit code
// (two doBit, bit 0 first):
//   0 SPAWNOBJ    doClassID                      reader registers under its own next UID
//   1 SPAWNNAMED  doClassID, doUInt UID
//   2 COPYOBJ     doUInt UID, the object's netReplicate (then its netPostReplicate)
//   3 RPC         doClassID of the call class, the call's serializeArgs
//
// Received streams are untrusted: a malformed command, a class of the wrong kind, a spawn
// under a UID in use, and on the server anything from a client but a call that the client may
// make stop the message with one "WARNING: " line, and the sender's connection is dropped.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Vec3.h"
#include "net/NetHost.h"
#include "net/NetRandom.h"
#include "net/Packet.h"

class FontQuad;
class NetPlayback;
class NetRecorder;
class RPC;
class RuntimeClass;

class NetRole : public NetHost {
public:
  enum Command { SPAWNOBJ = 0, SPAWNNAMED = 1, COPYOBJ = 2, RPCCALL = 3 };
  enum QuitReason {
    QUIT_NONE = 0,
    QUIT_USER = 1,
    QUIT_DISCONNECTED = 2,
    QUIT_GAME_OVER = 3,
    QUIT_PLAYBACK_FINISHED = 4,
    QUIT_EMERGENCY = 7,
  };
  static constexpr int GAME_LOCAL = 0;
  static constexpr int RPCCOUNT = 1024;

  // Makes itself THEROLE; fatal unless fewer than RPCCOUNT classes exist.
  NetRole(int gameType = GAME_LOCAL, const std::string& gameName = "", double version = 0.0,
          const std::string& playerName = "", double stepPeriod = 0.05, bool isServer = false);
  // Leaves THEROLE when it is this role; every registered object becomes unregistered before
  // the tree goes.
  ~NetRole() override;

  // The network step clock: once per step, receive and process (or, while a recording plays,
  // execute at most one due record of it), then (after the tree's tick) send the step's
  // commands.
  void tick(double t, double dt) override;
  void render() override;

  // Appends p to the recording when a recorder is set, then executes its commands.
  void processPacket(Packet* p) override;
  void flush() override;
  // The network status overlay at `origin` with `font` (only while its debug bit is set).
  virtual void renderStatus(Vec3 origin, FontQuad* font);
  virtual void processCommand(Packet* p, int command);

  // Gives o the UID uid (the next free UID when uid < 1) and enters it in objectMap; the server
  // announces it (SPAWNOBJ) unless it runs a call the clients run too; UID 1 makes o the root.
  void registerObject(QovBase* o, int uid);
  // Removes o from objectMap; its UID becomes -1. Nothing for null.
  void unregisterObject(QovBase* o);
  // The registered object, or null when (received) data names a UID that no object has.
  QovBase* findObject(int uid);
  // SPAWNNAMED for every object, then COPYOBJ for every object, in ascending UID order, into p
  // (outgoingPacket when null).
  void writeFullState(Packet* p);
  // COPYOBJ of the registered object o into p (outgoingPacket when null): every peer takes its
  // replicated fields as the server has them.
  void writeCopy(QovBase* o, Packet* p = nullptr);
  void callNetPostSpawnOnAll();
  void writeCommand(Packet* p, int command);
  void writeSpawn(QovBase* o);
  // Into `p`, or the packet every peer gets at the next step when null.
  void sendRPC(RPC* call, Packet* p = nullptr);
  // Replays the recording fileName: its header gives the role the recorded host UID, step
  // period and shared generator; from then on the role's network steps take their packets from
  // it instead of the network. A role plays at most one recording (fatal otherwise).
  void startPlayback(const std::string& fileName);

  // The text of quitReason in the current language.
  std::string getQuitReasonText();
  static int quitReasonTextId(int reason);

  bool bExecutesOnServer = false;
  bool bExecutesOnClient = false;
  QovBase* root = nullptr;
  NetRandom netRandom;
  int32_t nextObjectUID;
  bool bExtraLocalClient = false;
  int32_t quitReason = QUIT_NONE;
  std::unordered_map<int32_t, QovBase*> objectMap;
  // Owned. When set, every processed packet is appended to the recording.
  NetRecorder* recorder = nullptr;
  // Owned. When set, packets come from a recording instead of the network.
  NetPlayback* netPlayback = nullptr;
  Packet outgoingPacket{Packet::MODE_SKIP1};
  bool bStepped = false;
  int32_t stepCount = 0;
  double netTime = 0.0;
  double netDt = 0.0;
  double nextStepTime = 0.0;
  double stepPeriod;
  int32_t rpcCount[RPCCOUNT] = {};
  int32_t rpcCountLast[RPCCOUNT] = {};

  // Set while the server reads an initial state of its own (not a client's message).
  bool bReadingInitialState = false;

protected:
  // Removes the peers whose messages were malformed (after the host's service pass).
  void dropBrokenPeers();

  std::vector<Node*> brokenPeers;
  // UIDs of objects created by received spawns: those still without a parent when the role
  // ends are deleted with it.
  std::vector<int32_t> spawnedUIDs;

private:
  void readSpawn(Packet* p, bool named);
  void readCopy(Packet* p);
  void readCall(Packet* p, bool fromClient);
  void advanceStepClock();
  std::vector<int32_t> sortedUIDs() const;
};
