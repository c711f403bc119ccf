// The level's load readies the programs play draws with, the hit flash's among them: after the
// warm-up a pass of play that flashes every struck object and unit links no program (a link
// in play stalls the pass for 80 to 300 ms on a first start). Drawn through EGL; every object
// counts as in view, so each one's vertex format is drawn in the flash.
#include "Fenwold/flow/GameStartup.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelPictureFixture.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "ai/Animal.h"
#include "ai/GenericStaticObject.h"
#include "ai/Motion.h"
#include "platform/d3d8gl/RendererChoice.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

namespace play_programs_warm_test {

namespace {

class PlayProgramsWarmTest : public LevelPictureTest {
 protected:
  void TearDown() override {
    SetEverythingInView(false);
    MatCore.ReleaseHighlight();
    LevelPictureTest::TearDown();
  }

  // Asks every static object and every unit of the level to flash in its next drawing, as a
  // shot's hit does; how many were asked.
  static int strikeEverything() {
    CGameObjectManager* objects = getProjData()->getGameLogic()->theObjectManager;
    int struck = 0;
    for (LList* list : {objects->activeObjects, objects->partialObjects, objects->sleepingObjects,
                        objects->updateLastObjects}) {
      for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
        auto* object = static_cast<CGameObject*>(e->pData);
        if (auto* still = dynamic_cast<CGenericStaticObject*>(object)) {
          still->d_hitFlag = true;
          ++struck;
        } else if (auto* unit = dynamic_cast<CAnimal*>(object); unit && unit->motion()) {
          unit->motion()->getStatus()->highlightRequest = 1;
          ++struck;
        }
      }
    }
    return struck;
  }
};

TEST_F(PlayProgramsWarmTest, AfterTheWarmUpPlayAndTheHitFlashLinkNoProgram) {
  loadLevel();
  if (HasFatalFailure()) return;
  loadStartupMaterials();  // the hit flash's material, as start-up leaves it
  const std::uint64_t assertions = assertionFailureCount();
  WarmUpLevelDrawing();
  // The flash draws no shader material's streamed vertices (it cannot read them).
  EXPECT_EQ(assertionFailureCount(), assertions) << "the warm-up raised assertions";
  const int warmed = d3d8gl::programsLinkedAtDraws();
  ASSERT_GT(warmed, 0) << "nothing was drawn through GL";

  SetEverythingInView(true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(d3d8gl::programsLinkedAtDraws(), warmed) << "plain passes of play linked programs";
  ASSERT_GT(strikeEverything(), 0) << "the sample level has nothing to strike";
  ASSERT_TRUE(frame());
  EXPECT_EQ(d3d8gl::programsLinkedAtDraws(), warmed) << "the hit flash linked programs in play";
  EXPECT_EQ(assertionFailureCount(), assertions) << "play or the flash raised assertions";
}

}  // namespace

}  // namespace play_programs_warm_test
