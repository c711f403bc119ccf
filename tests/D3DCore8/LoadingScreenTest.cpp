// The loading screen's layout, message levels and history lines, read back from the
// debug text it draws; and the pack build's progress screen and statistics log.
#include "FrameFixture.h"
#include "winfile/PackFile.h"

#include <cmath>
#include <cstring>

namespace loading_screen_test {

using testing_support::AssertCapture;

namespace {

// One text as drawn: its characters, where its first glyph starts and its scale.
struct DrawnText {
  std::string text;
  int x, y, scale;
  bool operator==(const DrawnText& o) const { return text == o.text && x == o.x && y == o.y && scale == o.scale; }
};

std::ostream& operator<<(std::ostream& out, const DrawnText& t) {
  return out << "\"" << t.text << "\" at " << t.x << "," << t.y << " scale " << t.scale;
}

struct Glyph {
  float x, y, z, rhw, u, v;
};

}  // namespace

class LoadingScreenTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    real->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);  // as the font material would
  }

  // Every debug text drawn from now on, decoded from the glyph coordinates in the
  // debug-print buffer at the moment it is drawn.
  void watchTexts() {
    recorder->onDrawPrimitive = [this](UINT start, UINT prims) {
      DynamicVB& vb = D3DCore.DynamicVertexBuffer8[D3DCore.DebugPrintVertexBuffer];
      if (DXInterface.ID3DDevice == nullptr || D3DCore.CurrentStreams[0] != vb.VB) return;
      BYTE* data = nullptr;
      ASSERT_EQ(vb.VB->Lock(start * 24, prims * 3 * 24, &data, 0), D3D_OK);
      const auto* g = reinterpret_cast<const Glyph*>(data);
      DrawnText t;
      for (unsigned c = 0; c < prims / 2; ++c) {
        const Glyph& corner = g[c * 6];
        t.text += static_cast<char>(std::lround(corner.u / 0.0625f) + 16 * std::lround(corner.v / 0.125f));
      }
      t.x = static_cast<int>(std::lround(g[0].x + 0.5f));
      t.y = static_cast<int>(std::lround(g[0].y + 0.5f));
      t.scale = static_cast<int>(std::lround((g[2].y - g[0].y) / 8.0f));
      vb.VB->Unlock();
      texts.push_back(t);
    };
  }

  std::vector<DrawnText> texts;
};

TEST_F(LoadingScreenTest, LayoutAt640Wide) {
  WinCore.setAppName("Quarnel");
  D3DCore.SetLoadingScreen(true, false);
  D3DCore.AddLoadingLine("first line");
  D3DCore.AddLoadingLine(std::string(100, 'h').c_str());
  watchTexts();
  AssertCapture asserts;
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("Level one", true), 0);
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("Terrain", true), 1);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(D3DCore.Loading.Scale, 2);

  // Only the second update's frame.
  ASSERT_EQ(texts.size(), 11u);  // the first frame has one level less
  std::vector<DrawnText> second(texts.begin() + 5, texts.end());
  // The seconds shown depend on the clock; only their place is checked.
  ASSERT_EQ(second[0].text.rfind("Time: ", 0), 0u);
  second[0].text = "Time: 0";
  const std::vector<DrawnText> expected = {
      {"Time: 0", 560, 464, 2},
      {"Level one", 60, 120, 2},
      {"Terrain", 68, 140, 2},
      {" " + std::string(100, 'h') + " ", 0, 440, 1},  // newest first; too wide for full scale
      {" first line ", 0, 420, 2},
      {"Loading Quarnel - Please Wait", 88, 40, 4},
  };
  EXPECT_EQ(second, expected);
  EXPECT_EQ(count("Present"), 2);
  // The clear is black with the screen's own clear settings put back afterwards.
  EXPECT_EQ(D3DCore.ClearEnabled, 0);
  EXPECT_EQ(D3DCore.StatsOverlay, 0);  // as the fixture set it
}

TEST_F(LoadingScreenTest, MessageLevelsPushPopAndLimits) {
  D3DCore.SetLoadingScreen(true, false);
  AssertCapture asserts;
  const std::string longest(127, 'm');
  EXPECT_EQ(D3DCore.UpdateLoadingScreen(longest.c_str(), true), 0);
  EXPECT_EQ(D3DCore.Loading.DispLevels, 1u);
  EXPECT_EQ(D3DCore.UpdateLoadingScreen(std::string(128, 'm').c_str(), true), 0);
  EXPECT_EQ(D3DCore.Loading.DispLevels, 1u);
  EXPECT_EQ(asserts.count(), 0u);

  for (int level = 1; level < 8; ++level) EXPECT_EQ(D3DCore.UpdateLoadingScreen("more", true), level);
  EXPECT_EQ(D3DCore.Loading.DispLevels, 8u);
  calls().clear();
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("ninth", true), 0);
  EXPECT_TRUE(asserts.sawExpression("DispLevels < 8"));
  EXPECT_EQ(D3DCore.Loading.DispLevels, 8u);
  EXPECT_EQ(count("Present"), 1);  // the screen still updates

  for (int level = 0; level < 8; ++level) D3DCore.UpdateLoadingScreen("", true);
  EXPECT_EQ(D3DCore.Loading.DispLevels, 0u);
  asserts.clear();
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("", true), 0);
  EXPECT_TRUE(asserts.sawExpression("DispLevels != 0"));
  EXPECT_EQ(D3DCore.Loading.DispLevels, 0u);
}

TEST_F(LoadingScreenTest, HistoryLinesKeepTheirLast158Characters) {
  D3DCore.SetLoadingScreen(true, false);
  std::string text(158, 'a');
  D3DCore.AddLoadingLine(text.c_str());
  EXPECT_EQ(std::string(D3DCore.Loading.History[0]), " " + text + " ");
  text = "b" + std::string(158, 'c');
  D3DCore.AddLoadingLine(text.c_str());
  EXPECT_EQ(std::string(D3DCore.Loading.History[1]), " " + std::string(158, 'c') + " ");
  D3DCore.AddLoadingLine(std::string(160, 'd').c_str());
  EXPECT_EQ(D3DCore.Loading.HistoryCount, 2u);
  for (int i = 0; i < 10; ++i) D3DCore.AddLoadingLine("x");
  EXPECT_EQ(D3DCore.Loading.HistoryCount, 8u);
  EXPECT_EQ(D3DCore.Loading.HistoryIndex, 3);  // the ring wrapped

  D3DCore.SetLoadingScreen(false, false);
  D3DCore.SetLoadingScreen(true, false);
  EXPECT_EQ(D3DCore.Loading.HistoryCount, 0u);
  EXPECT_EQ(D3DCore.Loading.HistoryIndex, -1);
}

TEST_F(LoadingScreenTest, OffOrWithoutFontNothingIsDrawn) {
  platform::nativeChar(window, 'a');
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("off", true), 0);
  D3DCore.SetLoadingScreen(true, false);
  D3DCore.FontLoaded = 0;
  platform::nativeChar(window, 'b');
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("no font", true), 0);
  D3DCore.AddLoadingLine("no font");
  EXPECT_EQ(D3DCore.Loading.HistoryCount, 0u);
  EXPECT_EQ(count("Present"), 0);
  EXPECT_EQ(charsTaken(), 2u);  // messages are pumped all the same
}

TEST_F(LoadingScreenTest, ClosingTheWindowDuringAnUpdateLeavesItOpen) {
  D3DCore.SetLoadingScreen(true, false);
  platform::nativeChar(window, 'a');
  platform::nativeClose(window);
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("loading", true), 0);
  EXPECT_EQ(charsTaken(), 1u);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(WinCore.MainWindowHandle, window);
  EXPECT_FALSE(WinCore.quit);
  EXPECT_EQ(count("Present"), 1);
}

TEST_F(LoadingScreenTest, ALostDeviceIsWaitedForOneMessageAtATime) {
  // Messages arrive while the device is away: four of them, posted when it goes.
  D3DCoreHandle handle;
  static HWND target;
  target = window;
  D3DCore.AddCallback(&handle, D3DCORE_RELEASE, [] {
    for (char c : {'w', 'x', 'y', 'z'}) platform::nativeChar(target, c);
  });
  D3DCore.SetLoadingScreen(true, false);
  device()->loseDevice(3);
  EXPECT_EQ(D3DCore.UpdateLoadingScreen("after the reset", true), 0);
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_FALSE(WinCore.deviceLost);
  // Three checks found the device lost; after each the pump waited for one message.
  EXPECT_EQ(charsTaken(), 3u);
  MSG left;
  EXPECT_TRUE(PeekMessageA(&left, window, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(left.wParam, static_cast<WPARAM>('z'));
  EXPECT_EQ(count("Present"), 1);
  D3DCore.RemoveCallback(handle);
}

TEST_F(LoadingScreenTest, ShowLoadingLineAddsAndDrawsAtOnce) {
  D3DCore.SetLoadingScreen(true, false);
  D3DCore.ShowLoadingLine("Error: no such file");
  EXPECT_EQ(D3DCore.Loading.HistoryCount, 1u);
  EXPECT_EQ(D3DCore.Loading.DispLevels, 1u);
  EXPECT_STREQ(D3DCore.Loading.Messages[0], " ");
  EXPECT_EQ(count("Present"), 1);
}

TEST_F(LoadingScreenTest, EscapeHeldDownAsksInTheLogUnderTheApplicationName) {
  WinCore.setAppName("Quarnel");
  D3DCore.SetLoadingScreen(true, false);
  // A press that is already over does not count: only a key held down now.
  platform::nativeKey(window, VK_ESCAPE, true);
  platform::nativeKey(window, VK_ESCAPE, false);
  D3DCore.UpdateLoadingScreen("x", true);
  EXPECT_EQ(dir.readFile("quarnel.log").find("Abort Load?"), std::string::npos);
  platform::nativeKey(window, VK_ESCAPE, true);
  D3DCore.UpdateLoadingScreen("y", true);
  EXPECT_NE(dir.readFile("quarnel.log").find("Quarnel\r\nAbort Load?\r\n"), std::string::npos);
}

// ---- pack build ----

TEST_F(LoadingScreenTest, PackBuildShowsProgressAndWritesItsLogThroughTheTextFile) {
  D3DCoreHandle handle;
  static int callbacks;
  callbacks = 0;
  D3DCore.AddCallback(&handle, D3DCORE_BEFORESORTED, [] { ++callbacks; });
  dir.writeFile("a.txt", "alpha");
  dir.writeFile("b.txt", "beta");
  dir.writeFile("build.log", "stale");
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("test.pck", PackFile::MODE_WRITE, 10));
  PackFile::AddFile("a.txt");
  PackFile::AddFile("b.txt");
  calls().clear();
  watchTexts();
  PackFile::Close("build.log");
  PackFile::Shutdown();

  std::vector<std::string> shown;
  for (const DrawnText& t : texts) {
    EXPECT_EQ(t.x, 100);
    EXPECT_EQ(t.y, 200);
    EXPECT_EQ(t.scale, 3);
    shown.push_back(t.text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Building Pack-file. Please wait", "Building Pack-file. Please wait - 2",
                                             "Building Pack-file. Please wait - 1"}));
  EXPECT_EQ(count("Present"), 3);
  EXPECT_EQ(callbacks, 0);  // held back while building
  EXPECT_EQ(D3DCore.SuppressSceneCallbacks, 0);
  const std::string log = dir.readFile("build.log");
  EXPECT_EQ(log.rfind("Pack statistics:\r\n\r\nFiles: 2\r\n", 0), 0u);
  EXPECT_EQ(log.find("stale"), std::string::npos);
  D3DCore.RemoveCallback(handle);
}

}  // namespace loading_screen_test
