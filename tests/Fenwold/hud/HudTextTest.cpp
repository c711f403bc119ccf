// The text displays with the sample world's fonts: the two-line split and the message bar's
// pages against the model that measures with the font layout file, the bar's restarts and
// its own copy of the text, and the message pool.
#include "HudFixture.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

namespace hud_text_test {

namespace {

struct Page {
  std::string a, b;
  std::uint32_t ms;
  bool operator==(const Page&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Page& p) { return o << '[' << p.a << '|' << p.b << '|' << p.ms << ']'; }

HudTextRecord timedByText() {
  HudTextRecord r;
  r.flags = 5;
  r.x = 0.5f;
  r.y = 0.5f;
  return r;
}

}  // namespace

class HudText_ : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    initHuds(1);
  }

  // Pages the bar through the whole text, moving the game time to each page's end.
  std::vector<Page> pagesOf(const std::u16string& text) {
    HudMessageBar& bar = *HudGetMessageBar();
    getProjData()->setTime(1000);
    bar.update(nullptr);
    const HudTextRecord r = timedByText();
    EXPECT_TRUE(bar.show(text.c_str(), &r));
    std::vector<Page> pages;
    for (int guard = 0; bar.isPaging() && guard < 100; ++guard) {
      pages.push_back({narrow(bar.line1()), narrow(bar.displayLine2()), bar.getEnd() - bar.getStart()});
      getProjData()->setTime(bar.getEnd());
      bar.update(nullptr);
    }
    EXPECT_FALSE(bar.isPaging());
    return pages;
  }

  std::vector<Page> modelPages(const std::string& text) {
    std::vector<Page> pages;
    for (const std::string& line : oracle("pages " + quoted(smallFontLayout()) + " " +
                                          std::to_string(hudLayout().messageWidth) + " " + quoted(text))) {
      const std::size_t p1 = line.find('|'), p2 = line.rfind('|');
      pages.push_back({line.substr(0, p1), line.substr(p1 + 1, p2 - p1 - 1),
                       static_cast<std::uint32_t>(std::stoul(line.substr(p2 + 1)))});
    }
    return pages;
  }
};

TEST_F(HudText_, TwoLineSplitMatchesTheModel) {
  const struct {
    std::string text;
    std::int32_t width;
  } cases[] = {
      {"Hold the ridge", 300},
      {"Command to all units: the vale is quiet. Hold the ridge and watch the river crossing.", 200},
      {"Command to all units: the vale is quiet.", 120},
      {"Supercalifragilisticexpialidociousnessesandmoreandmoreandmore is long", 150},
      {"Short", -1},  // the layout's message width
  };
  HudMessagePool& pool = *HudGetMessagePool();
  for (const auto& c : cases) {
    HudTextRecord r = timedByText();
    r.wrapWidth = c.width;
    const std::u16string text = widen(c.text);
    const std::int32_t box = pool.add(text.c_str(), &r);
    ASSERT_GE(box, 0);
    const std::vector<std::string> model =
        oracle("split " + quoted(smallFontLayout()) + " " +
               std::to_string(c.width > 0 ? c.width : hudLayout().messageWidth) + " " + quoted(c.text));
    if (model.size() == 2) {
      EXPECT_EQ(narrow(pool.box(box).line1()), model[0]) << c.text;
      EXPECT_EQ(narrow(pool.box(box).line2()), model[1]) << c.text;
    }
    // Line 2 takes what line 1 left, untouched.
    EXPECT_EQ(c.text.rfind(narrow(pool.box(box).line2())), c.text.size() - narrow(pool.box(box).line2()).size());
    pool.clearAll();
    pool.update(nullptr);
  }
}

TEST_F(HudText_, MessageBarPagesMatchTheModel) {
  const std::string cases[] = {
      "Hold the ridge.",
      "Command to all units: the vale is quiet. Hold the ridge and watch the river crossing. Enemy walkers were "
      "seen at the old mill at dawn; scouts report two heavy machines and a swarm of light craft. Stay sharp, keep "
      "your shields up and report any movement on the north road at once.",
      std::string(300, '.'),                // one word wider than any line: broken, never stuck
      "A " + std::string(200, 'w') + " b",  // a long word between short ones
  };
  for (const std::string& text : cases) {
    const std::vector<Page> ours = pagesOf(widen(text));
    ASSERT_FALSE(ours.empty());
    for (const Page& p : ours) {
      EXPECT_LE(p.a.size(), 127u);
      EXPECT_LE(p.b.size(), 127u);
    }
    const std::vector<Page> model = modelPages(text);
    if (!model.empty()) {
      EXPECT_EQ(ours, model) << text;
    }
  }
  // One line: one page of 4 s, the text unchanged, no ellipses.
  EXPECT_EQ(pagesOf(u"Hold the ridge."), (std::vector<Page>{{"Hold the ridge.", "", 4000}}));
  const std::vector<Page> three = pagesOf(widen(cases[1]));
  ASSERT_GE(three.size(), 2u);
  EXPECT_EQ(three[0].ms, 8000u);
  EXPECT_EQ(three[0].b.substr(three[0].b.size() - 3), "...");
  EXPECT_EQ(three[1].a.substr(0, 3), "...");
}

TEST_F(HudText_, MessageBarRestartsOnlyWithFlagBitZeroAndExpireStopsIt) {
  HudMessageBar& bar = *HudGetMessageBar();
  getProjData()->setTime(500);
  bar.update(nullptr);
  HudTextRecord r = timedByText();
  r.flags = 4;
  ASSERT_TRUE(bar.show(u"First message", &r));
  EXPECT_FALSE(bar.show(u"Second message", &r));  // refused while paging
  EXPECT_EQ(narrow(bar.line1()), "First message");
  r.flags = 5;
  EXPECT_TRUE(bar.show(u"Third message", &r));
  EXPECT_EQ(narrow(bar.line1()), "Third message");
  bar.expire();
  EXPECT_FALSE(bar.isActive());
  EXPECT_FALSE(bar.isPaging());
}

TEST_F(HudText_, MessageBarKeepsItsOwnCopyOfTheText) {
  HudMessageBar& bar = *HudGetMessageBar();
  std::u16string text = widen(std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c') + " " +
                              std::string(40, 'd') + " " + std::string(40, 'e') + " end");
  getProjData()->setTime(0);
  bar.update(nullptr);
  const HudTextRecord r = timedByText();
  ASSERT_TRUE(bar.show(text.c_str(), &r));
  const std::string first = narrow(bar.line1());
  std::fill(text.begin(), text.end(), u'X');  // the caller changes its buffer
  text.clear();
  text.shrink_to_fit();
  std::string rest;
  for (int guard = 0; bar.isPaging() && guard < 20; ++guard) {
    getProjData()->setTime(bar.getEnd());
    bar.update(nullptr);
    rest += narrow(bar.line1()) + narrow(bar.displayLine2());
  }
  EXPECT_EQ(first.substr(0, 40), std::string(40, 'a'));
  EXPECT_EQ(rest.find('X'), std::string::npos);
  EXPECT_NE(rest.find("end"), std::string::npos);
}

TEST_F(HudText_, PoolGivesFiveBoxesAndTakesThemBackOnceTheyEnd) {
  HudMessagePool& pool = *HudGetMessagePool();
  HudTextRecord r = timedByText();
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(pool.add(u"Box text", &r), i);
  EXPECT_EQ(pool.add(u"Sixth", &r), -1);
  EXPECT_FALSE(pool.isBoxActive(-1));
  EXPECT_FALSE(pool.isBoxActive(5));
  EXPECT_TRUE(pool.isBoxActive(2));
  pool.box(2).expire();
  EXPECT_EQ(pool.add(u"Still full", &r), -1);  // until the next update frees it
  pool.update(nullptr);
  EXPECT_EQ(pool.add(u"Again", &r), 2);
  // A box runs its own clock from the frame times it is drawn with: "Box text" (two words)
  // shows for 2000 ms.
  for (int i = 0; i < 60; ++i) pool.render(33);
  EXPECT_TRUE(pool.isBoxActive(0));
  for (int i = 0; i < 10; ++i) pool.render(33);
  EXPECT_FALSE(pool.isBoxActive(0));
}

}  // namespace hud_text_test
