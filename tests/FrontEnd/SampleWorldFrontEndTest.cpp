// The sample world's front-end scripts as the game folder holds them, with every real
// element kind on the headless device: the disclaimer, the two door sequences and the main
// menu's title screen load without a report, draw their texts and pictures, and the title
// screen's turning Vadad, options, volume and name field work through their messages.
#include "SampleScriptFixture.h"

#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "utility/LList.h"

#include <filesystem>

namespace sample_world_front_end_test {

using namespace fe_test;

namespace {

class SampleWorldFrontEndTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    setUpSampleScripts("data/frontend/main_frontend/DE5frontend.fe", {"data/frontend", "classdef"});
  }
  void TearDown() override {
    if (fe.IsInitialised()) fe.Unload();
    SampleScriptTest::TearDown();
  }
  // One frame of the current screen; the draws the device received.
  std::size_t frame() {
    d3d8::HeadlessDevice* device = d3d8::headless().lastDevice();
    D3DCore.BeginScene(true, false);
    device->clearRecords();
    fe.Render();
    const std::size_t n = device->draws().size();
    D3DCore.EndScene(true);
    return n;
  }
};

TEST_F(SampleWorldFrontEndTest, EveryScriptLoadsQuietlyAndDraws) {
  const struct {
    const char* script;
    std::size_t draws;  // at least
  } scripts[] = {
      {"data\\frontend\\disclaimer\\disclaimer.fe", 3},           // the emblem and two texts
      {"data\\frontend\\main_frontend\\doorsmain.fe", 1},         // the doors
      {"data\\frontend\\loading_frontend\\doorsgame.fe", 1},
      {"data\\frontend\\main_frontend\\DE5frontend.fe", 7},       // panel, texts, model, volume
  };
  for (const auto& s : scripts) {
    SCOPED_TRACE(s.script);
    capture.clear();
    ASSERT_TRUE(fe.Load(s.script, nullptr)) << reports();
    fe.GotoScreen(-1);
    EXPECT_GE(frame(), s.draws);
    EXPECT_EQ(capture.count(), 0u) << reports();
    fe.Unload();
  }
}

TEST_F(SampleWorldFrontEndTest, TheTitleScreenTurnsItsVadadAndKeepsItsOptions) {
  ASSERT_TRUE(fe.Load("data\\frontend\\main_frontend\\DE5frontend.fe", nullptr)) << reports();
  std::int32_t title = -1;  // the script starts at the main menu's GameStart
  ASSERT_TRUE(fe.FindScreen("Title", &title));
  fe.GotoScreen(title);
  auto* vadad = as<frontendelement_rsm>("vadad", "Title");
  auto* quality = as<frontendelement_multitext>("quality", "Title");
  auto* volume = as<frontendelement_valueimage>("volume", "Title");
  auto* name = as<frontendelement_text>("name", "Title");
  ASSERT_TRUE(vadad && quality && volume && name);
  ASSERT_NE(vadad->Atom[0].ModelInst, nullptr);
  frame();
  const FEAnimEntry& turn = fe.Anim[static_cast<std::size_t>(vadad->Atom[0].Anim)];
  EXPECT_EQ(turn.Instance, vadad->Atom[0].ModelInst);  // the turn is bound and playing

  // The option buttons step the multitext and the value image; the name field edits.
  std::int32_t b = -1;
  ASSERT_TRUE(fe.GetScreen(0)->FindElement("b_quality", &b));
  fe.GetScreen(0)->GetElement(b)->Message(FE_RIGHT, -1, -1, 0, 0);
  fe.FlushCommandQueue();
  EXPECT_EQ(quality->GetState(), 2);
  volume->Message(FE_INCREMENT, -1, -1, 0, 0);
  EXPECT_EQ(volume->GetState(), 8);
  name->Message(FE_DELETETEXT, -1, -1, 0, 0);
  EXPECT_STREQ(name->Atom.Text[0].c_str(), "VADA");

  // Their values survive the settings block.
  std::unique_ptr<CBlock> settings(fe.ExportSettings(nullptr));
  CBlock* player = new CBlock("player");
  player->setString("name", "ODD");
  settings->addParameter(player);
  quality->SetState(0);
  volume->SetState(0);
  capture.clear();
  fe.ImportSettings(settings.get());
  EXPECT_EQ(quality->GetState(), 2);
  EXPECT_EQ(volume->GetState(), 8);
  EXPECT_STREQ(name->Atom.Text[0].c_str(), "ODD");
  EXPECT_EQ(capture.count(), 0u) << reports();
}

}  // namespace

}  // namespace sample_world_front_end_test
