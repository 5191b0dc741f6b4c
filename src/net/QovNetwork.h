#pragma once
// The engine's network service: starts and stops the socket layer, holds the active network
// role (THEROLE), reads "bEmulateLocalhost" and names socket error numbers.
#include <cstdint>
#include <string>

#include "engine/RuntimeClass.h"

class NetRole;

class QovNetwork {
  QOV_DECLARE_ROOT_CLASS(QovNetwork)
public:
  QovNetwork();
  virtual ~QovNetwork();
  QovNetwork(const QovNetwork&) = delete;
  QovNetwork& operator=(const QovNetwork&) = delete;

  // The name of a socket error number ("WSAEWOULDBLOCK" for 10035); for a number without a
  // name, logs "Unknown WSA error: %08x" and returns "".
  static std::string getWSAErrorString(int code);
  // THEROLE, or null while there is no engine, no network service or no active role.
  static NetRole* getActiveRole();

  bool bEmulateLocalhost = true;
  NetRole* currentRole = nullptr;
  uint16_t nextEmulatedPort = 1;
};

// The active network role (assignable).
#define THEROLE (qov->network->currentRole)
