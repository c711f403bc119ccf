// Drawing a body's own model: the fade-in's opacity and the highlight's spacing.
#include "MotionFixture.h"
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"

namespace motion_draw_test {

using namespace motion_testing;

namespace {

class MotionDrawTest : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    instance.model = &model;
    ::MatCore.HighlightSBLoaded = true;  // a highlight block to switch on
  }
  void TearDown() override {
    ::MatCore.HighlightSBLoaded = false;
    D3DCore.HighlightEnabled = 0;
    instance.model = nullptr;
    MotionWorld::TearDown();
  }
  CModel model;
  CModelInst instance;
  CNoMotion body;  // any body: the drawing reads only its record
};

TEST_F(MotionDrawTest, FadeInRisesOverTwoSecondsThenEnds) {
  const std::uint32_t start = getProjData()->getTime();
  body.d_fadeInStart = start;
  const struct {
    std::uint32_t after;
    std::uint8_t alpha;
    bool ended;
  } cases[] = {{0, 0, false}, {1000, 127, false}, {2000, 255, false}, {2001, 255, true}};
  for (const auto& c : cases) {
    getProjData()->setTime(start + c.after);
    drawBodyModel(body, &instance);
    EXPECT_EQ(instance.alpha, c.alpha) << c.after;
    EXPECT_EQ(body.d_fadeInStart == 0, c.ended) << c.after;
  }
  instance.alpha = 90;  // no fade-in running: the opacity is left alone
  drawBodyModel(body, &instance);
  EXPECT_EQ(instance.alpha, 90);
}

TEST_F(MotionDrawTest, AHighlightWithinTwoFramesOfTheLastWaits) {
  CObjAnimInstance::TStatus& status = body.d_status;
  getWorldMgr()->setFrameCount(10);
  status.highlightRequest = 1;
  drawBodyModel(body, &instance);
  EXPECT_EQ(status.highlightRequest, 0);
  EXPECT_EQ(status.highlightFrame, 10u);
  EXPECT_EQ(D3DCore.HighlightEnabled, 0);  // switched off again after the draw

  const struct {
    std::uint32_t frame;
    bool drawsHighlighted;
  } cases[] = {{11, false}, {12, false}, {13, true}};
  for (const auto& c : cases) {
    status.highlightFrame = 10;
    status.highlightRequest = 1;
    getWorldMgr()->setFrameCount(c.frame);
    drawBodyModel(body, &instance);
    EXPECT_EQ(status.highlightRequest == 0, c.drawsHighlighted) << c.frame;
    EXPECT_EQ(status.highlightFrame, c.drawsHighlighted ? c.frame : 10u) << c.frame;
  }
}

}  // namespace

}  // namespace motion_draw_test
