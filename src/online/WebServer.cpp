/*
 * Resolves the online hosts anew on each call, with setting as the shared lookup, so a changed
 * value counts from the next request or page on.
 */
#include "online/WebServer.h"

#include <cstdlib>

#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "net/NetAddress.h"
#include "online/ContextNetTest.h"

namespace {
constexpr char kDefaultHost[] = "www.vantreel.example";
constexpr char kSection[] = "Online";

// The environment variable when set and not empty, else the configuration key, else "" (an
// empty value counts as unset).
std::string setting(const char* variable, const char* key) {
  const char* value = std::getenv(variable);
  if (value && *value) return value;
  // Without an engine object or a configuration the lookup just ends with the empty text.
  MemoryIniFile* config = qov ? qov->config : nullptr;
  if (config && config->hasKey(kSection, key)) return config->getString(kSection, key);
  return "";
}
}  // namespace

std::string getWebServerHost() {
  const std::string host = setting("QZ5_WEB_HOST", "webHost");
  return host.empty() ? kDefaultHost : host;
}

std::string getWebServerUrl(const std::string& path) { return "http://" + getWebServerHost() + path; }

// The first source that is not empty decides: a malformed environment value gives a warning and
// false, and the configuration key is not tried after it. With nothing set, it returns false
// without a warning.
bool getConfiguredMasterServer(NetAddress& address) {
  const std::string text = setting("QZ5_MASTER_SERVER", "masterServer");
  if (text.empty()) return false;
  if (ContextNetTest::parseServerAddress(text, address)) return true;
  qovLog("getConfiguredMasterServer", "WARNING: the master server \"%s\" is not an address a.b.c.d:port.", text.c_str());
  return false;
}
