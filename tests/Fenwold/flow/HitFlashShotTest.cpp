// A struck object's flash in the picture: the sample level drawn through EGL with the
// materials start-up loads, the world held still and the view on one of the level's static
// objects. Asked for its hit highlight, the object is drawn for one frame in the highlight
// material's warm white, with no assertion raised; the frame before and the frame after show
// it in its own colours.
#include "Fenwold/flow/GameStartup.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelPictureFixture.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AnimalTypes.h"
#include "ai/GenericStaticObject.h"
#include "utility/Assert.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace hit_flash_shot_test {

namespace {

using testing_support::Rgb;
using testing_support::TgaPixels;

// The highlight material's warm white (0xfff4e0), not the sky's blue nor a lit surface's.
bool flashWhite(const Rgb& p) { return p.r >= 235 && p.g >= 220 && p.b >= 190 && p.r >= p.b; }

class HitFlashShotTest : public LevelPictureTest {
 protected:
  void TearDown() override {
    MatCore.ReleaseHighlight();
    LevelPictureTest::TearDown();
  }

  // The first of the level's static objects that has a model to draw.
  static CGenericStaticObject* staticObject() {
    CGameObjectManager* objects = getProjData()->getGameLogic()->theObjectManager;
    for (LList* list : {objects->activeObjects, objects->partialObjects, objects->sleepingObjects,
                        objects->updateLastObjects}) {
      for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
        auto* object = dynamic_cast<CGenericStaticObject*>(static_cast<CGameObject*>(e->pData));
        if (object && object->d_enabled && object->d_pModelInst && object->d_pModelInst->GetModel()) return object;
      }
    }
    return nullptr;
  }
};

TEST_F(HitFlashShotTest, AStruckObjectIsDrawnInTheHighlightForOneFrame) {
  loadLevel();
  if (HasFatalFailure()) return;
  // As start-up leaves the material system once the device exists.
  loadStartupMaterials();
  // The level's units go: the picture is the static object's alone, and a gun firing at one
  // of them (the glider over the hills) would leave its launch flash frozen beside it.
  CGameObjectManager* objects = getProjData()->getGameLogic()->theObjectManager;
  for (std::uint32_t i = 0; i < objects->GetNumObjects(); ++i) {
    CGameObject* object = objects->getObject(i);
    if (object && isAnimalType(object->GetType()) && object->GetType() != ANIMAL_VADAD) objects->queueDelete(object);
  }
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(frame());

  CGenericStaticObject* target = staticObject();
  ASSERT_NE(target, nullptr) << "the sample level has no static object with a model";
  SCOPED_TRACE(target->getInstanceName() ? target->getInstanceName() : "");
  holdStill();
  hideDebugText();

  // The view from above one side of the object, at three times its size, on its middle.
  CModelInst* instance = target->d_pModelInst;
  const float radius = std::max(instance->GetModel()->radius, 20.0f);
  const Vector3 centre = instance->transform.translation +
                         instance->transform.rotation.transformRowVector(instance->GetModel()->centre);
  lookAt(centre + Vector3(radius * 2.5f, radius * 1.2f, radius * 1.2f), centre);

  const TgaPixels before = settledShot();
  const std::uint64_t assertionsBefore = assertionFailureCount();
  target->d_hitFlag = true;
  const TgaPixels flash = shot();
  const std::uint64_t assertionsAfter = assertionFailureCount();
  const TgaPixels after = shot();
  ASSERT_TRUE(before.ok() && flash.ok() && after.ok());
  EXPECT_EQ(assertionsAfter, assertionsBefore) << "asking for the highlight raised an assertion";
  EXPECT_FALSE(target->d_hitFlag) << "the flash was not drawn";

  // The object's part of the picture: a box about its middle, its size on the screen.
  CGameCamera* view = camera();
  view->applyView();
  Vector3 middle, rim;
  ASSERT_TRUE(WorldToScreen(centre, &middle));
  ASSERT_TRUE(WorldToScreen(centre + view->m_orientation.getRow(2) * radius, &rim));
  const int half = std::max(10, static_cast<int>(std::hypot(rim.x - middle.x, rim.y - middle.y)));
  const int w = static_cast<int>(GetScreenWidth()), h = static_cast<int>(GetScreenHeight());
  const int x0 = std::max(0, static_cast<int>(middle.x) - half), x1 = std::min(w, static_cast<int>(middle.x) + half);
  const int y0 = std::max(0, static_cast<int>(middle.y) - half), y1 = std::min(h, static_cast<int>(middle.y) + half);
  auto whites = [&](const TgaPixels& p) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += flashWhite(p.at(x, y)) ? 1 : 0;
    return n;
  };
  const int area = (x1 - x0) * (y1 - y0);
  ASSERT_GT(area, 400) << "the object is too small in the picture";
  EXPECT_GT(whites(flash), area / 20) << "the struck object is not drawn in the highlight";
  EXPECT_LT(whites(before), area / 100);
  EXPECT_LT(whites(after), area / 100) << "the flash lasts longer than one frame";
  UnloadLevel();
}

}  // namespace

}  // namespace hit_flash_shot_test
