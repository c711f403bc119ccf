/*
 * Gives each test a freshly reset scene over a running 640 x 480 device, and reads the viewport
 * and transforms back from that device, so that tests compare what it really holds.
 */
#pragma once
// The scene core over a 640 x 480 windowed device on the headless Direct3D adapter.
#include "../D3DCore8/CoreFixture.h"
#include "R3Adudez/SceneCore.h"

class SceneTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The scene's state outlives a test, so it is cleared here before the device starts and again
    // in TearDown.
    ResetSceneState();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, false));
    ASSERT_EQ(D3DCore.GetScreenWidth(), 640u);
    ASSERT_EQ(D3DCore.GetScreenHeight(), 480u);
  }

  void TearDown() override {
    ResetSceneState();
    CoreTest::TearDown();
  }

  D3DVIEWPORT8 deviceViewport() {
    D3DVIEWPORT8 vp{};
    EXPECT_EQ(DXInterface.ID3DDevice->GetViewport(&vp), D3D_OK);
    return vp;
  }

  D3DMATRIX deviceTransform(D3DTRANSFORMSTATETYPE state) {
    D3DMATRIX m{};
    EXPECT_EQ(DXInterface.ID3DDevice->GetTransform(state, &m), D3D_OK);
    return m;
  }
};
