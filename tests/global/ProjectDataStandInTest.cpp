/*
 * Checks two lifetimes in the global project data: the network link, which is null and asserts
 * until setNetwork supplies one, and the vertex buffer manager, which reads as null again once
 * destroyed. Each test begins and ends with resetProjData, so no state passes to the next.
 */
#include "global/ProjectDataStandIn.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

using testing_support::AssertCapture;

TEST(ProjectDataStandIn, NetworkNodeOnlyWithASession) {
  resetProjData();
  CGlobal* global = getProjData();
  {
    AssertCapture asserts;
    EXPECT_EQ(global->getNetworkNode(), nullptr);
    EXPECT_TRUE(asserts.sawExpression("pNetwork"));
  }
  struct Node : CNodeManagerLink {
    bool registerObject(CNetworkObject*, std::int32_t, std::int32_t) override { return true; }
    void removeObject(CNetworkObject*) override {}
  } node;
  global->setNetwork(true, true, &node);
  EXPECT_EQ(global->getNetworkNode(), &node);
  EXPECT_TRUE(global->isServer());
  // node is a local, so the reset must come before it goes out of scope.
  resetProjData();
  EXPECT_FALSE(getProjData()->hasNetwork());
}

TEST(ProjectDataStandIn, VertexBufferManagerIsMadeAndDestroyedOnce) {
  resetProjData();
  CGlobal* global = getProjData();
  ASSERT_TRUE(global->createVBManager());
  EXPECT_NE(global->getVBManager(), nullptr);
  global->destroyVBManager();
  EXPECT_EQ(global->getVBManager(), nullptr);
  AssertCapture asserts;
  global->destroyVBManager();
  EXPECT_TRUE(asserts.sawExpression("pVBManager"));
  resetProjData();
}
