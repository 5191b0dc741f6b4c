/*
 * Covers the network service apart from its traffic: the config key it reads or creates at
 * start-up, its log lines, the names of Winsock error codes, and the pointer to the active role.
 * Each test builds its own TestEngine, which supplies the config and the log, before it makes a
 * service. Where a test puts a service into qov->network, it deletes it and resets the pointer
 * itself.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/MemoryIniFile.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "support/TestEngine.h"

TEST(QovNetworkTest, StartUpWritesTheMissingKeyAndLogs) {
  TestEngine engine;
  QovNetwork* network = new QovNetwork();
  qov->network = network;
  EXPECT_TRUE(network->bEmulateLocalhost);
  EXPECT_EQ(qov->config->getString("QovNetwork", "bEmulateLocalhost"), "Yes");
  EXPECT_EQ(network->currentRole, nullptr);
  EXPECT_EQ(network->nextEmulatedPort, 1);
  EXPECT_EQ(network->getClass()->name, "QovNetwork");
  delete network;
  qov->network = nullptr;
  // Copied after the delete, so the text holds the destructor's lines as well as the
  // constructor's.
  const std::string log = engine.logText();
  EXPECT_NE(log.find("QovNetwork::QovNetwork(): Starting..."), std::string::npos);
  EXPECT_NE(log.find("QovNetwork::QovNetwork(): Done."), std::string::npos);
  EXPECT_NE(log.find("QovNetwork::~QovNetwork(): Cleaning up..."), std::string::npos);
  EXPECT_NE(log.find("QovNetwork::~QovNetwork(): Done."), std::string::npos);
}

TEST(QovNetworkTest, StoredNoTurnsEmulationOff) {
  TestEngine engine;
  qov->config->setString("QovNetwork", "bEmulateLocalhost", "No");
  QovNetwork network;
  EXPECT_FALSE(network.bEmulateLocalhost);
  EXPECT_EQ(qov->config->getString("QovNetwork", "bEmulateLocalhost"), "No");
}

TEST(QovNetworkTest, ErrorNamesFollowTheTable) {
  TestEngine engine;
  const std::pair<int, const char*> named[] = {
      {10004, "WSAEINTR"},       {10035, "WSAEWOULDBLOCK"},     {10048, "WSAEADDRINUSE"},
      {10054, "WSAECONNRESET"},  {10071, "WSAEREMOTE"},         {10093, "WSANOTINITIALISED"},
      {10112, "WSAEREFUSED"},    {11001, "WSAHOST_NOT_FOUND"},  {11024, "WSA_QOS_EUNKOWNPSOBJ"},
      {11031, "WSA_QOS_RESERVED_PETYPE"},
  };
  for (const auto& [code, name] : named) EXPECT_EQ(QovNetwork::getWSAErrorString(code), name);
  // Counting the named codes over the whole range catches an entry added to or lost from the
  // table, which the samples above would not.
  int count = 0;
  for (int code = 10000; code < 11100; ++code)
    if (code != 0 && !QovNetwork::getWSAErrorString(code).empty()) ++count;
  EXPECT_EQ(count, 89);
  EXPECT_EQ(QovNetwork::getWSAErrorString(0), "");
  EXPECT_EQ(QovNetwork::getWSAErrorString(10005), "");
  EXPECT_NE(engine.logText().find("QovNetwork::getWSAErrorString(): Unknown WSA error: 00000000"),
            std::string::npos);
}

TEST(QovNetworkTest, ActiveRoleIsNullSafeAndClearedWithItsRole) {
  // Asked at three stages: without an engine, with an engine but no service, and with both once a
  // role exists.
  EXPECT_EQ(QovNetwork::getActiveRole(), nullptr);  // no engine
  TestEngine engine;
  EXPECT_EQ(QovNetwork::getActiveRole(), nullptr);  // no network service
  qov->network = new QovNetwork();
  // Constructing a role is enough to make it the active one, and deleting it clears the pointer
  // again.
  NetRole* role = new NetRole();
  EXPECT_EQ(THEROLE, role);
  EXPECT_EQ(QovNetwork::getActiveRole(), role);
  EXPECT_TRUE(QovBase::netHooks.hasActiveRole());
  delete role;
  EXPECT_EQ(THEROLE, nullptr);
  EXPECT_FALSE(QovBase::netHooks.hasActiveRole());
  delete qov->network;
  qov->network = nullptr;
}
