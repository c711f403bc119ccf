// The mission-over screen of the sample world shows its result as a picture: drawn on EGL in
// the state the game sets for a won mission and for a lost one, the result's place holds a
// green mark for the first and a red one for the second, and the two pictures differ there.
#include "EglPictureFixture.h"

#include "support/TgaPixels.h"

#include <algorithm>
#include <string>

namespace mission_result_picture_test {

using namespace fe_test;
using testing_support::TgaPixels;

namespace {

class MissionResultPictureTest : public EglPictureTest {
 protected:
  void SetUp() override {
    setUpEglPictures("data/frontend/ig_frontend/ig_frontend.fe");
  }
};

struct Count {
  int green = 0, red = 0;
};

// Strong green and strong red pixels of the 640 x 480 device in the result's box.
Count colours(const TgaPixels& p, const float* box) {
  Count c;
  for (int y = std::max(static_cast<int>(box[1]), 0); y < std::min(static_cast<int>(box[3]), 480); ++y)
    for (int x = std::max(static_cast<int>(box[0]), 0); x < std::min(static_cast<int>(box[2]), 640); ++x) {
      const auto& q = p.at(x, y);
      if (q.g > 150 && q.g > q.r + 60 && q.g > q.b + 40) ++c.green;
      if (q.r > 150 && q.r > q.g + 80 && q.r > q.b + 80) ++c.red;
    }
  return c;
}

TEST_F(MissionResultPictureTest, WonAndLostShowTheirOwnMark) {
  ASSERT_TRUE(fe.Load("data\\frontend\\ig_frontend\\ig_frontend.fe", nullptr));
  std::int32_t s = -1, tick = -1;
  ASSERT_TRUE(fe.FindScreen("GameOver", &s));
  fe.GotoScreen(s);
  CFEScreen* screen = fe.GetScreen(s);
  ASSERT_TRUE(screen->FindElement("TickImage", &tick));
  frontendelement* result = screen->GetElement(tick);
  ASSERT_EQ(result->GetType(), ET_MULTIIMAGE);
  // The box the element's first state draws in, with a margin.
  const float box[4] = {80.0f, 180.0f, 130.0f, 226.0f};

  result->SetState(0);  // won
  const TgaPixels won = draw();
  result->SetState(1);  // lost
  const TgaPixels lost = draw();
  ASSERT_TRUE(won.ok() && lost.ok());
  const Count w = colours(won, box), l = colours(lost, box);
  EXPECT_GE(w.green, 30) << "no green mark for a won mission";
  EXPECT_EQ(w.red, 0);
  EXPECT_GE(l.red, 30) << "no red mark for a lost mission";
  EXPECT_EQ(l.green, 0);
}

}  // namespace

}  // namespace mission_result_picture_test
