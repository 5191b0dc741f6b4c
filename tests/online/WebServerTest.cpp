// Where the game finds its web host and master server: the environment first, then the user
// configuration's [Online] section, then the defaults.
#include "online/WebServer.h"

#include <gtest/gtest.h>

#include "net/NetAddress.h"
#include "support/TestEngine.h"

TEST(WebServerTest, EnvironmentThenConfigurationThenDefault) {
  TestEngine engine;
  const struct Case {
    // No value leaves the variable unset, while "" sets it to nothing; both fall through to the
    // configuration.
    std::optional<std::string> environment;
    const char* configured;  // null: empty
    std::string host;
  } cases[] = {
      {std::nullopt, nullptr, "www.vantreel.example"},
      {"", nullptr, "www.vantreel.example"},  // empty counts as unset
      {std::nullopt, "lobby.example:8080", "lobby.example:8080"},
      {"10.1.2.3:9000", "lobby.example:8080", "10.1.2.3:9000"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment web("QZ5_WEB_HOST", c.environment);
    // The engine is shared by the cases, so an empty value has to be written too, or the host of
    // an earlier row would remain.
    engine.engine->config->setString("Online", "webHost", c.configured ? c.configured : "");
    EXPECT_EQ(getWebServerHost(), c.host) << c.host;
    // The host goes into the URL as it stands, so a port given with it, such as 8080, is kept.
    EXPECT_EQ(getWebServerUrl("/qz5/nettest.php"), "http://" + c.host + "/qz5/nettest.php");
  }
}

TEST(WebServerTest, MasterServerIsTakenOnlyAsAWholeAddress) {
  TestEngine engine;
  // A host name is not looked up, a first number of 300 exceeds the 255 an IPv4 part can hold, and
  // port 0 is refused. A valid environment value wins over a valid configured one.
  const struct Case {
    std::optional<std::string> environment;
    const char* configured;
    bool bSet;
    std::string address;
  } cases[] = {
      {std::nullopt, nullptr, false, "9.9.9.9:9"},
      {std::nullopt, "192.168.1.20:27900", true, "192.168.1.20:27900"},
      {"10.0.0.1:5000", "192.168.1.20:27900", true, "10.0.0.1:5000"},
      {"lobby.example:27900", nullptr, false, "9.9.9.9:9"},  // not an address: logged, ignored
      {std::nullopt, "300.1.1.1:5", false, "9.9.9.9:9"},
      {std::nullopt, "1.2.3.4:0", false, "9.9.9.9:9"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment master("QZ5_MASTER_SERVER", c.environment);
    engine.engine->config->setString("Online", "masterServer", c.configured ? c.configured : "");
    // A recognizable starting value: when nothing usable is configured, the call returns false and
    // must leave it untouched.
    NetAddress address = NetAddress::fromText("9.9.9.9:9");
    EXPECT_EQ(getConfiguredMasterServer(address), c.bSet) << c.address;
    EXPECT_EQ(address.toString(), c.address);
  }
  // The log gathers over the whole loop, so the warning of the host name row can be looked for
  // after it.
  EXPECT_NE(engine.logText().find("WARNING: the master server \"lobby.example:27900\" is not an address"),
            std::string::npos);
}
