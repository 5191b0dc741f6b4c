#include "online/WebServer.h"

#include <cstdlib>

namespace {
constexpr char kDefaultHost[] = "www.vantreel.example";
}

std::string getWebServerHost() {
  const char* host = std::getenv("QZ5_WEB_HOST");
  return host && *host ? host : kDefaultHost;
}

std::string getWebServerUrl(const std::string& path) { return "http://" + getWebServerHost() + path; }
