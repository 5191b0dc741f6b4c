/*
 * Starts and stops Winsock and carries datagrams between local endpoints through an in-memory
 * queue. sendEmulatedPacket stamps a datagram with the engine time and appends it;
 * receiveEmulatedPacket first expires old ones, then hands over the first one addressed to the
 * caller. The static helpers reach the one network object through the global qov and give a
 * fallback when it is absent, so other code may call them at any time. They supply the active role
 * and decide whether a warning about a remote address may be logged.
 */
#include "net/QovNetwork.h"

#include <cstring>
#include <memory>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "engine/BasicLinkIterator.h"
#include "engine/QovBase.h"
#include "engine/TimeKeeper.h"
#include "net/EmulatedPacket.h"
#include "platform/socket/WinSock.h"

QOV_IMPLEMENT_CLASS(QovNetwork, void, "QovNetwork");

// A datagram sent in one frame is received in the next. A stall between the two counts as at
// most the time keeper's bound, which leaves as much again for the frames themselves: a stall
// does not expire what is queued.
static_assert(QovNetwork::EMULATED_EXPIRY >= 2 * TimeKeeper::STALL_BOUND);

using namespace winsock;

namespace {

constexpr uint8_t LOBYTE(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
constexpr uint8_t HIBYTE(uint16_t w) { return static_cast<uint8_t>(w >> 8); }

// Installed as a hook in QovBase, which can then ask for an active role through a plain function
// pointer.
bool hasActiveRole() { return QovNetwork::getActiveRole() != nullptr; }

// One row of the table below, which is searched from front to back, so its order does not affect
// the result.
struct ErrorName {
  int code;
  const char* name;
};

// The Winsock names of the error numbers, letter for letter (WSA_QOS_EUNKOWNPSOBJ included).
constexpr ErrorName ERROR_NAMES[] = {
    {10004, "WSAEINTR"}, {10009, "WSAEBADF"}, {10013, "WSAEACCES"}, {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"}, {10024, "WSAEMFILE"}, {10035, "WSAEWOULDBLOCK"},
    {10036, "WSAEINPROGRESS"}, {10037, "WSAEALREADY"}, {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"}, {10040, "WSAEMSGSIZE"}, {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"}, {10043, "WSAEPROTONOSUPPORT"}, {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"}, {10046, "WSAEPFNOSUPPORT"}, {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"}, {10049, "WSAEADDRNOTAVAIL"}, {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"}, {10052, "WSAENETRESET"}, {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"}, {10055, "WSAENOBUFS"}, {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"}, {10058, "WSAESHUTDOWN"}, {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"}, {10061, "WSAECONNREFUSED"}, {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"}, {10064, "WSAEHOSTDOWN"}, {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"}, {10067, "WSAEPROCLIM"}, {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"}, {10070, "WSAESTALE"}, {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"}, {10092, "WSAVERNOTSUPPORTED"}, {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"}, {10102, "WSAENOMORE"}, {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"}, {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"}, {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"}, {10109, "WSATYPE_NOT_FOUND"}, {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"}, {10112, "WSAEREFUSED"}, {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"}, {11003, "WSANO_RECOVERY"}, {11004, "WSANO_DATA"},
    {11005, "WSA_QOS_RECEIVERS"}, {11006, "WSA_QOS_SENDERS"}, {11007, "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS"}, {11009, "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE"}, {11011, "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE"}, {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"}, {11015, "WSA_QOS_GENERIC_ERROR"},
    {11016, "WSA_QOS_ESERVICETYPE"}, {11017, "WSA_QOS_EFLOWSPEC"},
    {11018, "WSA_QOS_EPROVSPECBUF"}, {11019, "WSA_QOS_EFILTERSTYLE"},
    {11020, "WSA_QOS_EFILTERTYPE"}, {11021, "WSA_QOS_EFILTERCOUNT"},
    {11022, "WSA_QOS_EOBJLENGTH"}, {11023, "WSA_QOS_EFLOWCOUNT"},
    {11024, "WSA_QOS_EUNKOWNPSOBJ"}, {11025, "WSA_QOS_EPOLICYOBJ"},
    {11026, "WSA_QOS_EFLOWDESC"}, {11027, "WSA_QOS_EPSFLOWSPEC"},
    {11028, "WSA_QOS_EPSFILTERSPEC"}, {11029, "WSA_QOS_ESDMODEOBJ"},
    {11030, "WSA_QOS_ESHAPERATEOBJ"}, {11031, "WSA_QOS_RESERVED_PETYPE"},
};
// Catches a row lost or added by accident while the table is edited.
static_assert(std::size(ERROR_NAMES) == 89);

}  // namespace

QovNetwork::QovNetwork() {
  qovLog("QovNetwork::QovNetwork", "Starting...");
  // Winsock keeps the major version in the low byte and the minor in the high byte, so this asks
  // for 1.1.
  uint16_t versionRequested = 0x0101;
  WSADATA wsaData;
  // The startup call itself sits inside the assertion, so QOV_ASSERT must evaluate its argument in
  // every build.
  QOV_ASSERT(WSAStartup(versionRequested, & wsaData)==0);
  // WSAStartup can succeed and still settle on another version than the one asked for, so the
  // version it chose is checked as well.
  QOV_ASSERT(LOBYTE(wsaData.wVersion) == 1 && HIBYTE (wsaData.wVersion) == 1);
  MemoryIniFile* config = qov ? qov->config : nullptr;
  if (config) {
    // A missing key is first written with the member's default, so the setting appears in the
    // configuration and the read below finds a value. Without a configuration the default stays.
    if (!config->hasKey("QovNetwork", "bEmulateLocalhost"))
      config->setBool("QovNetwork", "bEmulateLocalhost", bEmulateLocalhost);
    bEmulateLocalhost = config->getBool("QovNetwork", "bEmulateLocalhost");
  }
  QovBase::netHooks.hasActiveRole = &hasActiveRole;
  qovLog("QovNetwork::QovNetwork", "Done.");
}

QovNetwork::~QovNetwork() {
  qovLog("QovNetwork::~QovNetwork", "Cleaning up...");
  WSACleanup();
  qovLog("QovNetwork::~QovNetwork", "Done.");
  // Cleared only if the hook is still this file's function, so a hook installed by someone else is
  // left alone.
  if (QovBase::netHooks.hasActiveRole == &hasActiveRole) QovBase::netHooks.hasActiveRole = nullptr;
  // Datagrams nobody received are still owned by the queue and are freed with it.
  EmulatedPacketQueue.deleteChildren();
}

// Gives 0.0 while there is no engine or time keeper, so callers need no test of their own.
double QovNetwork::getEngineTime() {
  return qov && qov->timeKeeper ? qov->timeKeeper->getTime() : 0.0;
}

void QovNetwork::sendEmulatedPacket(const uint8_t* data, uint32_t length, NetAddress source,
                                    NetAddress destination) {
  // The time stored here is what expireEmulatedPackets measures a datagram's age from.
  EmulatedPacketQueue.appendChild(
      new EmulatedPacket(data, length, source, destination, getEngineTime()));
}

void QovNetwork::expireEmulatedPackets() {
  // The loop only marks old datagrams as dead and leaves their removal to the iterator, which is
  // created with ITER_DESTROY_DEAD, so it never deletes the link it stands on.
  for (BasicLinkIterator it(&EmulatedPacketQueue, BasicLinkIterator::ITER_DESTROY_DEAD); !it.bEnd;
       it.next()) {
    auto* packet = static_cast<EmulatedPacket*>(it.current);
    // The comparison is strict: a datagram exactly EMULATED_EXPIRY old is still kept.
    if (packet->queuedAt + EMULATED_EXPIRY < getEngineTime()) packet->bDead = 1;
  }
}

// Returns false when nothing fits the caller, leaving source, length and buffer untouched.
// Datagrams for one address are taken in queue order, oldest first.
bool QovNetwork::receiveEmulatedPacket(NetAddress local, NetAddress& source, uint8_t* buffer,
                                       uint32_t capacity, uint32_t& length) {
  // Done before the search, so a datagram past its time is not delivered.
  expireEmulatedPackets();
  for (BasicLinkIterator it(&EmulatedPacketQueue); !it.bEnd; it.next()) {
    auto* packet = static_cast<EmulatedPacket*>(it.current);
    // Datagrams for other addresses stay queued for their own receivers.
    if (packet->destination != local) continue;
    // Taken off the queue before the unique_ptr owns it, so it is freed on both ways out,
    // delivered or dropped, without still being linked. The loop may go on after this, so the
    // iterator must cope with the removal of its current link.
    EmulatedPacketQueue.removeChild(packet);
    std::unique_ptr<EmulatedPacket> taken(packet);
    // Too large a datagram is dropped whole, not cut, and the search goes on. With room for 1000
    // bytes and 1200 then 300 queued, the first is discarded and the second is delivered with
    // length 300.
    if (packet->length > capacity) {
      if (QovNetwork::admitWarning(packet->source))
        qovLog("QovNetwork::receiveEmulatedPacket",
             "WARNING: dropped a datagram of %u bytes from %s (buffer holds %u).", packet->length,
             packet->source.toString().c_str(), capacity);
      continue;
    }
    source = packet->source;
    length = packet->length;
    // An empty datagram still counts as received: the copy is skipped and the result is true with
    // length 0.
    if (length > 0) std::memcpy(buffer, packet->data.get(), length);
    return true;
  }
  return false;
}

// Discards what is waiting for this address; datagrams sent from it to others stay queued.
void QovNetwork::flushEmulatedPackets(NetAddress address) {
  for (BasicLinkIterator it(&EmulatedPacketQueue); !it.bEnd; it.next()) {
    auto* packet = static_cast<EmulatedPacket*>(it.current);
    if (packet->destination == address) delete packet;
  }
  qovLog("QovNetwork::flushEmulatedPackets", "Flushed packets for %s, queue length is now %d.",
         address.toString().c_str(), static_cast<int>(EmulatedPacketQueue.countChildren()));
}

// An unknown code gives an empty string and a log line. The log shows the code in hexadecimal
// while the table is decimal: 10100 appears as 00002774.
std::string QovNetwork::getWSAErrorString(int code) {
  for (const ErrorName& entry : ERROR_NAMES)
    if (entry.code == code) return entry.name;
  qovLog("QovNetwork::getWSAErrorString", "Unknown WSA error: %08x", static_cast<unsigned>(code));
  return std::string();
}

bool QovNetwork::admitWarning(NetAddress source) {
  // Without a network object there is no limiter to ask, so the warning is let through rather than
  // lost.
  if (!qov || !qov->network) return true;
  return qov->network->warnings.admit(source, getEngineTime());
}

// Null when there is no engine, no network or no current role, so callers must test the result. It
// reflects the role at the moment of the call.
NetRole* QovNetwork::getActiveRole() {
  return qov && qov->network ? qov->network->currentRole : nullptr;
}
