// The scene layer's two start-up and shut-down stages on the headless device, with the
// game's own start-up materials: what each stage starts and stops, and in which order.
#include "../D3DCore8/CoreFixture.h"
#include "MatCore8/MatCore.h"
#include "MatCore8/ScreenMessages.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "utility/LList.h"

#include <fstream>
#include <sstream>

namespace scene_stages_test {

namespace {

std::string gameData(const std::string& relative) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SceneStagesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    if (!pElementMem) initListElementPool();
    for (const char* f : {"renderdefault.txt", "letterbox.mtl", "fallbackmaterials/vc.mtl", "font.mtl", "font.tga"})
      dir.writeFile(std::string("data/") + f, gameData(f));
    DXSetup.SetEnumFilter(gameEnumFilter());
    ASSERT_TRUE(DXSetup.LoadD3D());
    ResetSceneState();
  }

  void TearDown() override {
    resetModelManager();
    CLightManager::ResetInstance();
    resetModelClassManager();
    if (::MatCore.Initialised) {
      if (D3DCore.DeviceActive) ::MatCore.ShutdownDevice();
      if (D3DCore.Initialised) ::MatCore.Shutdown();
    }
    ::MatCore.Initialised = false;
    resetMatCore();
    ResetSceneState();
    CoreTest::TearDown();
  }

  static void chooseDevice() {
    const std::int32_t mode = D3DCore.FindMode(0, 0, 640, 480);
    const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
    D3DCore.SelectDevice(0, 0, mode, format, D3DCore.FindRefreshRate(0, 0, mode, format, 0), 0, false, 0, 0,
                         D3DMULTISAMPLE_NONE);
  }
};

TEST_F(SceneStagesTest, StartUpAndShutDownRunInTheirOrder) {
  Scene.distanceFade = Scene.orthographic = true;
  ASSERT_TRUE(R3AdudezInit());
  EXPECT_TRUE(::MatCore.Initialised);
  EXPECT_TRUE(ModelClassManager::IsInitialised());
  EXPECT_FALSE(Scene.distanceFade);
  EXPECT_FALSE(Scene.orthographic);
  EXPECT_FALSE(D3DCore.DeviceActive);

  chooseDevice();
  ASSERT_TRUE(R3AdudezInitScene(true, false, 1));
  EXPECT_TRUE(D3DCore.DeviceActive);
  EXPECT_FLOAT_EQ(Scene.nearZ, 270.0f);
  EXPECT_FLOAT_EQ(Scene.farZ, 640000.0f);
  EXPECT_FLOAT_EQ(Scene.viewWidth, 320.0f * 1.33f * 0.75f);
  EXPECT_FLOAT_EQ(Scene.viewHeight, 240.0f);
  EXPECT_EQ(ModelManager::PeekNextId(), 0u);
  CLightManager* lights = CLightManager::GetInstance();
  EXPECT_EQ(lights->GetMaxLights(), 32u);

  // What the game leaves behind: a model with an instance and a lit light.
  CModel* m = CreateModel();
  CModelElement* e = CreateModelElement();
  m->SetLodModel(0, e, 1.0f);
  ASSERT_NE(CreateModelInst(m), nullptr);
  CSceneLight* light = lights->CreateLight();
  ASSERT_NE(light, nullptr);
  const std::uint32_t slot = light->hardwareIndex;
  lights->SetLightActive(light, true);
  lights->EnableLighting(true);
  lights->EnableLights(&light, 1);
  EXPECT_TRUE(::MatCore.Lights.IsEnabled(slot));

  R3AdudezShutdownScene();
  EXPECT_EQ(ModelManager::GetNumModels() + ModelManager::GetNumElements() + ModelManager::GetNumInstances(), 0u);
  EXPECT_EQ(lights->GetNumLights(), 0u);
  // The lights gave their slots back while the device was still there.
  EXPECT_EQ(::MatCore.Lights.SlotsUsed, 0u);
  EXPECT_FALSE(D3DCore.DeviceActive);
  EXPECT_TRUE(ModelClassManager::IsInitialised());

  R3AdudezShutdown();
  EXPECT_FALSE(ModelClassManager::IsInitialised());
  EXPECT_FALSE(D3DCore.Initialised);
}

TEST_F(SceneStagesTest, AFailedStageStopsBeforeWhatComesAfterIt) {
  // The classes already up: the first stage fails after starting the material system.
  ASSERT_TRUE(ModelClassManager::Init());
  EXPECT_FALSE(R3AdudezInit());
  EXPECT_TRUE(::MatCore.Initialised);
  resetModelClassManager();

  // No device can be made: neither the model manager nor the lights start.
  d3d8::headless().faults.createDeviceFailures = 1000;
  chooseDevice();
  {
    testing_support::AssertCapture asserts;
    EXPECT_FALSE(R3AdudezInitScene(true, false, 1));
  }
  EXPECT_EQ(CLightManager::GetInstance()->GetMaxLights(), 0u);
  EXPECT_FALSE(D3DCore.DeviceActive);
  d3d8::headless().faults.createDeviceFailures = 0;
}

}  // namespace

}  // namespace scene_stages_test
