// Every screen of the sample world's front-end scripts drawn on EGL at 640 x 480, 1024 x 768
// and 1920 x 1080: the boxes its texts draw (from the text records' own layout) lie inside
// the window and clear of each other, and its pictures inside the window. At 1920 x 1080 a
// picture drawn without the texts differs from the full one only inside those boxes (so the
// boxes are the ones drawn), and there by at least 14 rows of pixels for each text: big
// enough to read.
#include "EglPictureFixture.h"

#include "FrontEnd/FEImage.h"
#include "FrontEnd/FEMultiImage.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FERSM.h"
#include "FrontEnd/FEText.h"
#include "support/ScreenLayout.h"
#include "support/TgaPixels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fe_test;
using testing_support::DisplaySize;
using testing_support::DrawnBox;
using testing_support::TgaPixels;

namespace {

struct LayoutCase {
  const char* script;  // under data/frontend
  DisplaySize size;
};

std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info) {
  std::string script = info.param.script;
  script = script.substr(script.rfind('/') + 1);
  script = script.substr(0, script.find('.'));
  return script + "_" + testing_support::sizeName(info.param.size);
}

class ScreenLayoutTest : public EglPictureTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void SetUp() override {
    setUpEglPictures((std::string("data/frontend/") + GetParam().script).c_str());
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(testing_support::changeDisplaySize(GetParam().size));
    D3DCore.FreezeAnimTime = 1;  // models and fades hold still between two pictures
    std::string path = std::string("data\\frontend\\") + GetParam().script;
    std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_TRUE(fe.Load(path.c_str(), nullptr));
  }
  void TearDown() override {
    D3DCore.FreezeAnimTime = 0;
    EglPictureTest::TearDown();
  }

  static std::string nameOf(const frontendelement* element) {
    return element->GetName() ? element->GetName() : "element " + std::to_string(element->GetIndex());
  }

  // The text records a screen draws now, with their elements.
  struct ShownText {
    frontendelement* element;
    const FETextAtom* atom;
  };
  static std::vector<ShownText> shownTexts(CFEScreen* screen) {
    std::vector<ShownText> out;
    for (std::int32_t e = 0; e < screen->GetNumElements(); ++e) {
      frontendelement* element = screen->GetElement(e);
      if (!element || element->Invisible) continue;
      if (auto* text = dynamic_cast<frontendelement_text*>(element)) out.push_back({element, &text->Atom});
      if (auto* multi = dynamic_cast<frontendelement_multitext*>(element)) {
        const std::int32_t state = multi->GetState();
        if (state >= 0 && state < multi->GetNumStates()) out.push_back({element, multi->GetStateAtom(state)});
      }
    }
    return out;
  }
  // Whether any character of the record passes the test.
  template <typename Test>
  static bool anyChar(const FETextAtom& atom, Test test) {
    for (std::int32_t i = 0; i < atom.NumLines(); ++i)
      for (std::size_t c = 0; c < atom.LineLength(i); ++c) {
        const char16_t ch = atom.Unicode ? atom.WText[static_cast<std::size_t>(i)][c]
                                         : static_cast<unsigned char>(atom.Text[static_cast<std::size_t>(i)][c]);
        if (test(ch)) return true;
      }
    return false;
  }
  // Spaces alone draw nothing (a chosen-row mark off, a blank label).
  static bool blank(const FETextAtom& atom) {
    return !anyChar(atom, [](char16_t ch) { return ch != u' ' && ch != 0; });
  }
  // Letters or digits, whose height shows whether a text can be read ("--" is a dash's height).
  static bool hasLetters(const FETextAtom& atom) {
    return anyChar(atom, [](char16_t ch) { return ch < 128 && std::isalnum(static_cast<int>(ch)); });
  }
  std::vector<DrawnBox> textBoxes(CFEScreen* screen) const {
    std::vector<DrawnBox> boxes;
    for (const ShownText& t : shownTexts(screen)) {
      float r[4];
      if (blank(*t.atom)) continue;
      if (t.atom->DrawnRect(&fe, r)) boxes.push_back(DrawnBox{nameOf(t.element), r[0], r[1], r[2], r[3]});
    }
    return boxes;
  }
  std::vector<DrawnBox> pictureBoxes(CFEScreen* screen) const {
    std::vector<DrawnBox> boxes;
    for (std::int32_t e = 0; e < screen->GetNumElements(); ++e) {
      frontendelement* element = screen->GetElement(e);
      if (!element || element->Invisible) continue;
      const FEImageAtom* atom = nullptr;
      if (auto* image = dynamic_cast<frontendelement_image*>(element)) atom = &image->Image;
      if (auto* multi = dynamic_cast<frontendelement_multiimage*>(element)) {
        const std::int32_t state = multi->GetState();
        if (state >= 0 && state < multi->GetNumStates()) atom = &multi->Image[static_cast<std::size_t>(state)];
      }
      if (!atom) continue;
      float r[4];
      atom->DrawnRect(&fe, r);
      boxes.push_back(DrawnBox{nameOf(element), r[0], r[1], r[2], r[3]});
    }
    return boxes;
  }

  static bool differ(const testing_support::Rgb& p, const testing_support::Rgb& q) {
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24;
  }
  // Pixels where the bare picture differs from the full one outside every box (widened by a
  // pixel), among those that hold still between two full pictures (a turning model does not).
  // The boxes are marked on a mask first: two million pixels, each tried against every box,
  // were most of the case's time.
  static int changedOutside(const TgaPixels& full, const TgaPixels& bare, const TgaPixels& again,
                            const std::vector<DrawnBox>& boxes) {
    const int w = full.width, h = full.height;
    std::vector<std::uint8_t> inBox(static_cast<std::size_t>(w) * h, 0);
    // Pixel x lies in the widened box when left - 1 <= x < right + 1.
    const auto from = [](float edge, int limit) { return std::clamp(static_cast<int>(std::ceil(edge)), 0, limit); };
    for (const DrawnBox& box : boxes) {
      const int x0 = from(box.left - 1, w), x1 = from(box.right + 1, w);
      const int y0 = from(box.top - 1, h), y1 = from(box.bottom + 1, h);
      for (int y = y0; y < y1; ++y)
        std::fill_n(inBox.begin() + static_cast<std::ptrdiff_t>(y) * w + x0, std::max(0, x1 - x0), std::uint8_t{1});
    }
    int n = 0;
    for (std::size_t i = 0; i < inBox.size(); ++i)
      if (!inBox[i] && differ(full.pixels[i], bare.pixels[i]) && !differ(full.pixels[i], again.pixels[i])) ++n;
    return n;
  }

  void checkScreen(std::int32_t s) {
    fe.GotoScreen(s);
    fe.FlushCommandQueue();
    CFEScreen* screen = fe.GetScreen(s);
    SCOPED_TRACE(screen->GetID());
    const TgaPixels full = draw();
    ASSERT_TRUE(full.ok());
    // A screen that leads straight on to another one shows that one, which has its own turn.
    if (fe.CurrentScreen != s) return;
    ASSERT_EQ(full.width, static_cast<int>(GetParam().size.width));
    ASSERT_EQ(full.height, static_cast<int>(GetParam().size.height));
    const std::vector<DrawnBox> texts = textBoxes(screen);
    const auto w = static_cast<float>(GetParam().size.width), h = static_cast<float>(GetParam().size.height);
    for (const std::string& fault : testing_support::outsideWindow(texts, w, h)) ADD_FAILURE() << fault;
    for (const std::string& fault : testing_support::overlapping(texts)) ADD_FAILURE() << fault;
    for (const std::string& fault : testing_support::outsideWindow(pictureBoxes(screen), w, h)) ADD_FAILURE() << fault;

    // At the largest size, the pictures: without the texts, what changes lies in the boxes
    // (so the boxes are the ones drawn), and the letters stand tall enough to read. The
    // models (which turn from one picture to the next) are left out of these pictures.
    if (GetParam().size.height < 1080) return;
    std::vector<frontendelement*> models;
    for (std::int32_t e = 0; e < screen->GetNumElements(); ++e)
      if (auto* model = dynamic_cast<frontendelement_rsm*>(screen->GetElement(e)); model && !model->Invisible)
        models.push_back(model);
    for (frontendelement* model : models) model->Invisible = true;
    const TgaPixels still = draw();
    const std::vector<ShownText> shown = shownTexts(screen);
    for (const ShownText& t : shown) t.element->Invisible = true;
    const TgaPixels bare = draw();
    for (const ShownText& t : shown) t.element->Invisible = false;
    const TgaPixels again = draw();
    for (frontendelement* model : models) model->Invisible = false;
    ASSERT_TRUE(still.ok() && bare.ok() && again.ok());
    EXPECT_EQ(changedOutside(still, bare, again, texts), 0) << "text drawn outside the boxes its records give";
    for (const ShownText& t : shown) {
      float r[4];
      if (!hasLetters(*t.atom) || !t.atom->DrawnRect(&fe, r)) continue;
      const DrawnBox box{nameOf(t.element), r[0], r[1], r[2], r[3]};
      int rows = 0;
      for (int y = std::max(0, static_cast<int>(box.top)); y < std::min(bare.height, static_cast<int>(box.bottom) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(box.left)); x < std::min(bare.width, static_cast<int>(box.right) + 1); ++x)
          if (differ(still.at(x, y), bare.at(x, y))) {
            ++rows;
            break;
          }
      // A text that changes nothing lies under a picture: the screen's own affair.
      if (rows > 0) {
        EXPECT_GE(rows, 14) << box.name << ": letters too small to read at 1920 x 1080";
      }
    }
  }
};

TEST_P(ScreenLayoutTest, EveryScreensTextsLieInsideTheWindowAndClearOfEachOther) {
  for (std::int32_t s = 0; s < fe.GetNumScreens(); ++s) {
    checkScreen(s);
    if (HasFatalFailure()) return;
  }
}

// The mission list reads as pairs of label and value: each label stands beside its value (to
// its left, on its line) or above it (over it, with no other text between them).
TEST_P(ScreenLayoutTest, TheMissionListsLabelsStandBesideOrAboveTheirValues) {
  if (std::string(GetParam().script) != "main_frontend/DE5frontend.fe") GTEST_SKIP() << "the main menu's script only";
  std::int32_t s = -1;
  ASSERT_TRUE(fe.FindScreen("NewMissionSelect", &s));
  fe.GotoScreen(s);
  fe.FlushCommandQueue();
  const std::vector<DrawnBox> texts = textBoxes(fe.GetScreen(s));
  const auto find = [&texts](const std::string& name) -> const DrawnBox* {
    for (const DrawnBox& box : texts)
      if (box.name == name) return &box;
    return nullptr;
  };
  const auto across = [](const DrawnBox& a, const DrawnBox& b) { return a.left < b.right && b.left < a.right; };
  const auto along = [](const DrawnBox& a, const DrawnBox& b) { return a.top < b.bottom && b.top < a.bottom; };
  for (const auto& [labelName, valueName] : {std::pair{"MissionText", "MissionNames"},
                                             std::pair{"LocationText", "MissionLocations"},
                                             std::pair{"CompletedText", "CompletionTime"}}) {
    const DrawnBox* label = find(labelName);
    const DrawnBox* value = find(valueName);
    ASSERT_NE(label, nullptr) << labelName;
    ASSERT_NE(value, nullptr) << valueName;
    const bool beside = label->right <= value->left && along(*label, *value);
    const bool above = label->bottom <= value->top && across(*label, *value);
    EXPECT_TRUE(beside || above) << testing_support::describe(*label) << " for " << testing_support::describe(*value);
    if (!above) continue;
    for (const DrawnBox& other : texts)
      if (&other != label && &other != value && other.top >= label->bottom && other.bottom <= value->top &&
          across(other, *value))
        ADD_FAILURE() << testing_support::describe(other) << " stands between " << labelName << " and " << valueName;
  }
}

// Size by size: the 1920 x 1080 cases (which also compare pictures, several times the others'
// time) come one after another, so the program's shards (every n-th case) share them out.
std::vector<LayoutCase> layoutCases() {
  std::vector<LayoutCase> cases;
  for (const DisplaySize& size : testing_support::LAYOUT_SIZES)
    for (const char* script : {"disclaimer/disclaimer.fe", "main_frontend/doorsmain.fe", "main_frontend/DE5frontend.fe",
                               "ig_frontend/ig_frontend.fe", "loading_frontend/doorsgame.fe",
                               "loading_frontend/frontend01.fe", "loading_frontend/frontend02.fe"})
      cases.push_back(LayoutCase{script, size});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ScriptsAndSizes, ScreenLayoutTest, ::testing::ValuesIn(layoutCases()), caseName);

}  // namespace
