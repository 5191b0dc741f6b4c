#include "support/NetFixture.h"

class NetRoleTest : public NetFixture {};

TEST_F(NetRoleTest, RegisterHandsOutUIDsFromTheCounter) {
  EXPECT_GE(role->nextObjectUID, 2);
  EXPECT_LE(role->nextObjectUID, 257);
  role->nextObjectUID = 40;
  QovBase* a = registered(0);
  QovBase* b = registered(-3);
  QovBase* named = registered(500);
  EXPECT_EQ(a->objectUID, 40);
  EXPECT_EQ(b->objectUID, 41);
  EXPECT_EQ(named->objectUID, 500);
  EXPECT_EQ(role->nextObjectUID, 42);
  EXPECT_EQ(role->findObject(40), a);
  EXPECT_EQ(role->findObject(500), named);
  EXPECT_EQ(role->findObject(99), nullptr);  // received data may name anything
  EXPECT_EQ(role->root, nullptr);
}

TEST_F(NetRoleTest, UIDOneIsTheRootAndAChildOfTheRole) {
  QovBase* root = registered(1);
  EXPECT_EQ(role->root, root);
  EXPECT_EQ(root->parent, role);
  QovBase second;
  try {
    role->registerObject(&second, 1);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("root==NULL"), std::string::npos) << e.what();
  }
  role->unregisterObject(&second);
}

TEST_F(NetRoleTest, UnregisterRemovesTheObjectAndRejectsUnregistered) {
  QovBase* a = registered(9);
  role->unregisterObject(a);
  EXPECT_EQ(a->objectUID, -1);
  EXPECT_EQ(role->findObject(9), nullptr);
  role->unregisterObject(nullptr);
  try {
    role->unregisterObject(a);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("o->isValidUID()"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("NetRole::unregisterObject"), std::string::npos);
  }
  QovBase* b = registered(10);
  EXPECT_THROW(role->registerObject(b, 11), FatalError);  // "!o->isValidUID()"
}
