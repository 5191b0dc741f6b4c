#pragma once
// Where the game finds its online services. The web host serves every request and page the
// game opens; the master server matches internet games. Each is looked up in this order: the
// environment ("QZ5_WEB_HOST", "QZ5_MASTER_SERVER"), then the user configuration QZ5.cfg
// (section "Online", keys "webHost" and "masterServer"), then the default: a placeholder web
// host that fails cleanly, and for the master server the address the network test learned.
// A web host is "host[:port]"; a master server is "a.b.c.d:port".
#include <string>

class NetAddress;

std::string getWebServerHost();
// "http://", the host and the path.
std::string getWebServerUrl(const std::string& path);
// The master server set in the environment or configuration, written to `address`; false
// (address untouched) when neither sets a valid one.
bool getConfiguredMasterServer(NetAddress& address);
