#pragma once
// The game's web server: one host for every request and every page the game opens. It is the
// environment variable "QZ5_WEB_HOST" when set and not empty (a test server or another
// deployment, "host[:port]"), else the default host.
#include <string>

std::string getWebServerHost();
// "http://", the host and the path.
std::string getWebServerUrl(const std::string& path);
