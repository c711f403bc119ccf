// What the overlay pass hands the headless device: the message bar's sprites and the glyphs
// of its two lines, read back from the recorded draws' vertices, at the places the model
// works out from the sprite and font layout files.
#include "HudFixture.h"
#include "platform/d3d8/D3D8Headless.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <sstream>

namespace hud_overlay_quads_test {

namespace {

struct Quad {
  float x0, y0, x1, y1;
};

// Each recorded draw's quads: four vertices a sprite, the pixel centre offset taken off.
std::vector<Quad> recordedQuads() {
  std::vector<Quad> quads;
  for (const auto& d : d3d8::headless().lastDevice()->draws()) {
    const auto& stream = d.state.streams[0];
    if (!stream.data || stream.stride < 16) continue;
    const UINT first = d.state.baseVertexIndex + d.call.minIndex;
    for (UINT v = 0; v + 3 < d.call.numVertices; v += 4) {
      float a[2], b[2];
      std::memcpy(a, stream.data + static_cast<std::size_t>(first + v) * stream.stride, sizeof a);
      std::memcpy(b, stream.data + static_cast<std::size_t>(first + v + 3) * stream.stride, sizeof b);
      quads.push_back({a[0] - 0.5f, a[1] - 0.5f, b[0] - 0.5f, b[1] - 0.5f});
    }
  }
  return quads;
}

}  // namespace

class HudOverlayQuads : public HudTest {};

TEST_F(HudOverlayQuads, MessageBarSpritesAndGlyphsSitWhereTheModelPutsThem) {
  initHuds(1);
  ViewportInfo v;
  v.Width = v.InnerWidth = 640;
  v.Height = v.InnerHeight = 480;
  HudSetViewport(&v, 0);
  HudUpdate(0);
  HudRenderPass();  // lays out the message anchor for this record
  hudAt(0)->opacity = 255;
  HudTextRecord r;
  r.flags = 5;
  HudGetMessageBar()->show(u"Hold the ridge and watch the river crossing.", &r);
  HudUpdate(1000);
  getProjData()->setTime(1000);
  D3DCore.BeginScene(false, false);
  d3d8::headless().lastDevice()->clearRecords();
  HudRenderPass();
  std::vector<Quad> ours = recordedQuads();
  D3DCore.EndScene(false);

  const std::string line1 = narrow(HudGetMessageBar()->line1()), line2 = narrow(HudGetMessageBar()->displayLine2());
  // The player's HUD draws its elements first; the message bar's quads are the last ones.
  const std::size_t barQuads = 3 + line1.size() + line2.size();
  ASSERT_GE(ours.size(), barQuads);
  ours.erase(ours.begin(), ours.end() - static_cast<std::ptrdiff_t>(barQuads));
  const std::vector<std::string> model =
      oracle("quads 640 480 " + quoted(dir.path() + "/data/hudii/english/cursor.txt") + " " +
             quoted(smallFontLayout()) + " " + quoted(line1) + " " + quoted(line2));
  if (model.empty()) GTEST_SKIP() << "no Python for the model";
  ASSERT_EQ(model.size(), ours.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    std::istringstream in(model[i]);
    Quad q{};
    in >> q.x0 >> q.y0 >> q.x1 >> q.y1;
    EXPECT_NEAR(ours[i].x0, q.x0, 0.01f) << i;
    EXPECT_NEAR(ours[i].y0, q.y0, 0.01f) << i;
    EXPECT_NEAR(ours[i].x1, q.x1, 0.01f) << i;
    EXPECT_NEAR(ours[i].y1, q.y1, 0.01f) << i;
  }
}

}  // namespace hud_overlay_quads_test
