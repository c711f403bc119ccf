#pragma once
// Tests on the sample world's front-end scripts: folders of the assembled game folder copied
// into the test's folder and the model, model-class and light managers up, as the scripts'
// model elements need them. Without a sample world the test is skipped.
//
//   void SetUp() override {
//     setUpSampleScripts("data/frontend/main_frontend/doorsmain.fe", {"data/frontend"});
//     if (IsSkipped() || HasFatalFailure()) return;
//     ...
//   }
#include "StateElementFixture.h"

#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "utility/LList.h"

#include <filesystem>
#include <initializer_list>

namespace fe_test {

class SampleScriptTest : public StateElementTest {
 protected:
  // probe: a file the sample world must hold; folders: copied whole.
  void setUpSampleScripts(const char* probe, std::initializer_list<const char*> folders) {
    StateElementTest::SetUp();
    resetFEElementConstructors();
    const std::filesystem::path game = QUARNEL_GAME_FOLDER;
    if (!std::filesystem::exists(game / probe)) GTEST_SKIP() << "no sample world in " << game;
    for (const char* folder : folders)
      std::filesystem::copy(game / folder, std::filesystem::path(dir.path()) / folder,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    startModelManagers();
  }
  // The managers alone, for tests on scripts of their own.
  void startModelManagers() {
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    ASSERT_TRUE(CLightManager::GetInstance()->Init(32, 0));
    models = true;
  }
  // After the test's own engines are unloaded.
  void TearDown() override {
    if (models) {
      resetModelManager();
      CLightManager::ResetInstance();
      resetModelClassManager();
      ResetSceneState();
    }
    StateElementTest::TearDown();
  }

  bool models = false;
};

}  // namespace fe_test
