// A frame as the device sees it: begin, clears, draws, end with its callbacks, overlay
// scenes, the safe-area bars and the present; the viewport and its bars; debug text.
#include "FrameFixture.h"

#include <cstring>

namespace frame_test {

using testing_support::AssertCapture;

namespace {

// Compares the recorded device calls of whole frames, viewport changes and debug text with the
// exact sequences expected. Calls made on D3DCore pass through the recorder and are noted as text,
// while calls made on real go past it and stay out of the list. The registered callbacks write
// their own lines into the same list through this pointer, which shows where they run among the
// device calls. The viewport tests also read the numbers D3DCore keeps, and the text tests read
// the vertices back from the print buffer.
RecordingDevice* g_recorder = nullptr;
// Callbacks take no argument, so the recorder has to be found through the global. Without one, the
// mark is dropped.
void mark(const char* what) {
  if (g_recorder) g_recorder->calls.push_back(what);
}
void beforeSorted0() { mark("callback 3/0"); }
void beforeSorted1() { mark("callback 3/1"); }
void afterSorted() { mark("callback 2"); }
void overlay() { mark("callback 4"); }

// Eight upper-case digits with leading zeros, the form in which the recorded clears show their
// colour. The cast matches the long that the format expects.
std::string hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

// Connects the callbacks to the recorder. The pointer can be set only after the base SetUp has
// made the recorder, and it is cleared before the base TearDown starts.
class FrameSequenceTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    g_recorder = recorder.get();
  }
  void TearDown() override {
    g_recorder = nullptr;
    FrameTest::TearDown();
  }

  // The stencil flag depends on the depth format the device got, so the expected text is built at
  // run time. With a target clear the flags are 3, or 7 with stencil bits. The trailing space lets
  // the caller append the colour.
  std::string depthClear(DWORD more) {
    DWORD flags = D3DCLEAR_ZBUFFER | more;
    if (D3DCore.ActualZFormat->StencilBits) flags |= D3DCLEAR_STENCIL;
    return "Clear " + std::to_string(flags) + " ";
  }
};

// Follows one frame with everything switched on. The clear comes before the scene is begun, the
// sorted-stage callbacks run inside it, the bindings are dropped after it has ended, and the
// overlays get a scene of their own during Present. The list below is filtered by prefix, so calls
// of other kinds between these do not matter.
TEST_F(FrameSequenceTest, AFrameRunsBeginClearDrawsEndCallbacksOverlaysPresent) {
  D3DCoreHandle h[4];
  // Registered out of slot order on purpose: slot order decides.
  D3DCore.AddCallback(&h[0], D3DCORE_AFTERSORTED, afterSorted);
  D3DCore.AddCallback(&h[1], D3DCORE_BEFORESORTED, beforeSorted0);
  D3DCore.AddCallback(&h[2], D3DCORE_BEFORESORTED, beforeSorted1);
  D3DCore.AddCallback(&h[3], D3DCORE_OVERLAY, overlay);
  IDirect3DTexture8* texture = nullptr;
  // Made on the real device, like the vertex shader below, so that neither appears in the
  // recording.
  ASSERT_EQ(real->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);

  D3DCore.SetClearColour(true, 0x10, 0x20, 0x30);
  const std::uint32_t frames = D3DCore.FrameCount;
  D3DCore.BeginScene(true, false);
  EXPECT_TRUE(D3DCore.BegunScene);
  DynamicVB* vb = D3DCore.DynamicVBFor(D3DCore.GetDynamicVB(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
  ASSERT_NE(vb, nullptr);
  real->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  AssertCapture asserts;
  ASSERT_NE(vb->Lock(3), nullptr);
  vb->Unlock();
  vb->DrawTriList(-1);
  // A texture and a pixel shader are left bound on purpose: the end of the scene has to unbind
  // them, and that shows only if there is something to unbind.
  D3DCore.SetTexture(0, texture);
  D3DCore.NotePixelShader(5);  // as a material would leave it
  D3DCore.EndScene(true);
  D3DCore.Present(true);

  const std::vector<std::string> expected = {
      depthClear(D3DCLEAR_TARGET) + "FF102030",
      "BeginScene",
      "SetStreamSource 0 buffer",
      "DrawPrimitive 4 0 1",
      "SetTexture 0 texture",
      "callback 3/0",
      "callback 3/1",
      "callback 2",
      "EndScene",
      "SetStreamSource 0 null",
      "SetTexture 0 null",
      "SetPixelShader 0",
      // the overlay pass: its own scene over the whole screen, no flush
      "SetViewport 0 0 640 480",
      "BeginScene",
      "callback 4",
      "EndScene",
      // and the views' viewport back, so the next frame's border clears measure against it
      "SetViewport 0 0 640 480",
      "Present",
  };
  EXPECT_EQ(only({"Clear", "BeginScene", "EndScene", "Draw", "SetStreamSource", "SetTexture", "SetPixelShader",
                  "SetViewport", "callback", "Present"}),
            expected);
  EXPECT_FALSE(D3DCore.BegunScene);
  EXPECT_EQ(D3DCore.FrameCount, frames + 1);
  EXPECT_EQ(asserts.count(), 0u);
  // D3DCore is shared between tests, so the callbacks must be taken out again. The texture was
  // unbound at the end of the scene, and the test gives back the reference it got at creation.
  for (D3DCoreHandle& handle : h) D3DCore.RemoveCallback(handle);
  texture->Release();
}

// With the callbacks held back the main scene and the present still happen. A single BeginScene in
// the list shows that the overlay scene is left out as a whole, not just its callback.
TEST_F(FrameSequenceTest, HeldBackCallbacksSkipTheSceneWorkAndTheOverlays) {
  D3DCoreHandle h[2];
  D3DCore.AddCallback(&h[0], D3DCORE_BEFORESORTED, beforeSorted0);
  D3DCore.AddCallback(&h[1], D3DCORE_OVERLAY, overlay);
  D3DCore.SuppressSceneCallbacks = 1;
  D3DCore.BeginScene(false, false);
  D3DCore.EndScene(true);
  D3DCore.Present(true);
  EXPECT_EQ(only({"BeginScene", "EndScene", "callback", "Present"}),
            (std::vector<std::string>{"BeginScene", "EndScene", "Present"}));
  for (D3DCoreHandle& handle : h) D3DCore.RemoveCallback(handle);
}

// No EndScene reaches the device, as none was begun, but the stream and the pixel shader are still
// released. The full list is compared, so slots that were not bound must cause no call either.
TEST_F(FrameSequenceTest, EndWithoutASceneStillUnbinds) {
  D3DCore.BindStream(0, D3DCore.DynamicVertexBuffer8[0].VB, 24);
  D3DCore.NotePixelShader(3);
  calls().clear();
  D3DCore.EndScene(true);
  EXPECT_EQ(calls(), (std::vector<std::string>{"SetStreamSource 0 null", "SetPixelShader 0"}));
}

// Without overlays Present makes one device call. It still advances the frame count and clears the
// selection's PresentDone flag for the next frame.
TEST_F(FrameSequenceTest, PlainPresentOnlyPresentsAndCounts) {
  const std::uint32_t frames = D3DCore.FrameCount;
  D3DCore.Selection.PresentDone = 1;
  D3DCore.Present(false);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Present"}));
  EXPECT_EQ(D3DCore.FrameCount, frames + 1);
  EXPECT_EQ(D3DCore.Selection.PresentDone, 0);
}

// BeginScene notices the loss and leaves BegunScene false. The text, the end and the present that
// follow must cope with that and send no draw or present.
TEST_F(FrameSequenceTest, ALostDeviceDrawsAndPresentsNothing) {
  device()->loseDevice(5);
  D3DCore.BeginScene(true, false);
  EXPECT_FALSE(D3DCore.BegunScene);
  EXPECT_TRUE(D3DCore.DeviceLost);
  D3DCore.PrintText("lost", 0, 0);
  D3DCore.EndScene(true);
  D3DCore.Present(true);
  EXPECT_TRUE(only({"BeginScene", "Clear", "Draw", "Present"}).empty());
}

// The bars are drawn during a plain Present, in a scene of their own. Each is a four-corner strip
// of two triangles. The upper and lower bars take the full width, and the side bars run from y = 3
// to 477 between them, so no two overlap.
TEST_F(FrameSequenceTest, SafeAreaBarsCoverTheMargins) {
  D3DCore.SafeAreaVisible = 1;
  AssertCapture asserts;
  D3DCore.Present(false);
  EXPECT_EQ(asserts.count(), 0u);
  // The factor belongs to the hand-made letterbox material alone, so finding it once shows that
  // this material was applied, and once for all four bars.
  EXPECT_EQ(count("SetRenderState 60 " + std::to_string(LETTERBOX_FACTOR)), 1);
  EXPECT_EQ(only({"SetRenderState 27", "SetVertexShader", "SetViewport", "BeginScene", "EndScene", "Present"}),
            (std::vector<std::string>{"SetRenderState 27 1", "SetVertexShader 44", "SetViewport 0 0 640 480",
                                      "BeginScene", "EndScene", "Present"}));
  // 640 x 480: margins of 4 and 3 pixels.
  const std::vector<std::vector<float>> bars = {
      {0, 0, 640, 0, 0, 3, 640, 3},
      {0, 477, 640, 477, 0, 480, 640, 480},
      {0, 3, 4, 3, 0, 477, 4, 477},
      {636, 3, 640, 3, 636, 477, 640, 477},
  };
  EXPECT_EQ(recorder->userPositions, bars);
  EXPECT_EQ(count("DrawPrimitiveUP 5 2"), 4);
}

// The missing handle -1 is looked up as 0xffffffff. That raises one assertion for the index and
// one for the absent block, and no third one may follow.
TEST_F(FrameSequenceTest, SafeAreaWithoutItsMaterialIsReportedAsAMissingStateBlock) {
  D3DCore.SafeAreaVisible = 1;
  D3DCore.LetterboxBlock = -1;
  AssertCapture asserts;
  D3DCore.Present(false);
  EXPECT_TRUE(asserts.sawExpression("i != 0xffffffff"));
  EXPECT_TRUE(asserts.sawExpression("SB != NULL"));
  EXPECT_EQ(asserts.count(), 2u);
}

// ---- viewport ----

TEST_F(FrameTest, LetterboxViewportNumbers) {
  AssertCapture asserts;
  // The used area is centred in the requested one. For 640 x 360 in 640 x 480 the bars are (480 -
  // 360) / 2 = 60 high, and for 480 x 480 they are (640 - 480) / 2 = 80 wide. The quarter adds its
  // own origin: 240 + (240 - 180) / 2 = 270.
  struct Case {
    DWORD x, y, width, height, usedWidth, usedHeight;
    D3DVIEWPORT8 last;
    std::uint32_t letterbox, windowbox, innerWidth, innerHeight;
  } cases[] = {
      {0, 0, 640, 480, 640, 360, {0, 60, 640, 360, 0, 1}, 60, 0, 640, 360},
      {0, 0, 640, 480, 480, 480, {80, 0, 480, 480, 0, 1}, 0, 80, 480, 480},
      {320, 240, 320, 240, 320, 180, {320, 270, 320, 180, 0, 1}, 30, 0, 320, 180},  // a quarter, letterboxed
      {0, 0, 640, 480, 640, 480, {0, 0, 640, 480, 0, 1}, 0, 0, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.usedWidth << "x" << c.usedHeight);
    calls().clear();
    D3DCore.SetViewport(c.x, c.y, c.width, c.height, c.usedWidth, c.usedHeight);
    const D3DVIEWPORT8& vp = D3DCore.LastViewPort;
    EXPECT_EQ(vp.X, c.last.X);
    EXPECT_EQ(vp.Y, c.last.Y);
    EXPECT_EQ(vp.Width, c.last.Width);
    EXPECT_EQ(vp.Height, c.last.Height);
    EXPECT_EQ(vp.MinZ, 0.0f);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    EXPECT_EQ(D3DCore.FullViewPortWidth, c.width);
    EXPECT_EQ(D3DCore.FullViewPortHeight, c.height);
    const ViewportInfo& info = D3DCore.CurrentViewportInfo;
    EXPECT_EQ(info.X, c.x);
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.LetterboxSize, c.letterbox);
    EXPECT_EQ(info.WindowboxSize, c.windowbox);
    EXPECT_EQ(info.InnerX, c.last.X);
    EXPECT_EQ(info.InnerY, c.last.Y);
    EXPECT_EQ(info.InnerWidth, c.innerWidth);
    EXPECT_EQ(info.InnerHeight, c.innerHeight);
    // The scaled size is rounded down to an even number so that the rest halves exactly: (640 -
    // 632) / 2 = 4 and (480 - 474) / 2 = 3. The quarter-screen case expects the same margins, so
    // they follow the screen and not the viewport.
    EXPECT_EQ(info.SafeAreaX, 4u);  // 640 * 0.99 = 633.6 -> 632
    EXPECT_EQ(info.SafeAreaY, 3u);  // 480 * 0.99 = 475.2 -> 474
    EXPECT_EQ(calls().size(), 1u);
  }
  EXPECT_EQ(asserts.count(), 0u);

  // An odd width cannot be centred with equal bars on both sides, so it is reported.
  D3DCore.SetViewport(0, 0, 640, 480, 639, 480);
  EXPECT_TRUE(asserts.sawExpression("(UsedWidth & 1) == 0"));
}

// The second call moves the device viewport to 60 = (480 - 360) / 2, but CurrentViewportInfo keeps
// the windowbox of 80 from the first.
TEST_F(FrameTest, LetterboxOnlyViewportLeavesTheHudRecordAlone) {
  D3DCore.SetViewport(0, 0, 640, 480, 480, 480);
  D3DCore.SetLetterboxViewport(0, 0, 640, 480, 360);
  EXPECT_EQ(D3DCore.LastViewPort.Y, 60u);
  EXPECT_EQ(D3DCore.LastViewPort.Height, 360u);
  EXPECT_EQ(D3DCore.LastViewPort.Width, 640u);
  EXPECT_EQ(D3DCore.CurrentViewportInfo.WindowboxSize, 80u);
}

// Each border is cleared by making it the viewport, and the given viewport is set again at the
// end. The lower bar starts at 60 + 360 = 420, the right one at 80 + 480 = 560.
TEST_F(FrameTest, BordersAroundAReducedViewportAreClearedWithTheBorderColour) {
  D3DCore.SetBorderColour(true, 0x11, 0x22, 0x33, false);
  D3DCore.SetViewport(0, 0, 640, 480, 640, 360);
  calls().clear();
  D3DCore.ClearViewportBorders(D3DCore.LastViewPort);
  DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  if (D3DCore.ActualZFormat->StencilBits) flags |= D3DCLEAR_STENCIL;
  const std::string clear = "Clear " + std::to_string(flags) + " " + hex(0xFF112233);
  EXPECT_EQ(calls(), (std::vector<std::string>{"SetViewport 0 0 640 60", clear, "SetViewport 0 420 640 60", clear,
                                               "SetViewport 0 60 640 360"}));

  D3DCore.SetViewport(0, 0, 640, 480, 480, 480);
  calls().clear();
  D3DCore.ClearViewportBorders(D3DCore.LastViewPort);
  EXPECT_EQ(only({"SetViewport"}), (std::vector<std::string>{"SetViewport 0 0 80 480", "SetViewport 560 0 80 480",
                                                             "SetViewport 80 0 480 480"}));

  // A frame start clears them too; at present only when asked.
  calls().clear();
  D3DCore.BeginScene(false, false);
  D3DCore.EndScene(false);
  D3DCore.Present(false);
  // The 480-wide viewport is still set, so there are two bars to clear: 2 clears for a frame, and
  // 4 once the last argument of SetBorderColour asks for them at present too.
  EXPECT_EQ(count(clear), 2);
  D3DCore.SetBorderColour(true, 0x11, 0x22, 0x33, true);
  calls().clear();
  D3DCore.BeginScene(false, false);
  D3DCore.EndScene(false);
  D3DCore.Present(false);
  EXPECT_EQ(count(clear), 4);
}

// ---- debug text ----

namespace {
// Six floats, 24 bytes, laid out as the print buffer's vertices are, so that the locked bytes can
// be copied straight into it.
struct Glyph {
  float x, y, z, rhw, u, v;
};
}  // namespace

class DebugTextTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
  }
  DynamicVB& printBuffer() { return D3DCore.DynamicVertexBuffer8[D3DCore.DebugPrintVertexBuffer]; }
  // Reads back the vertices of the latest print by locking exactly the range it used. It must be
  // called before another print, which would move that range.
  std::vector<Glyph> lastText() {
    DynamicVB& vb = printBuffer();
    BYTE* data = nullptr;
    EXPECT_EQ(vb.VB->Lock(vb.LastByteOffset, vb.LastVertices * 24, &data, 0), D3D_OK);
    std::vector<Glyph> out(vb.LastVertices);
    std::memcpy(out.data(), data, out.size() * sizeof(Glyph));
    vb.VB->Unlock();
    return out;
  }
};

// The scale of 2 stretches the glyph in height alone: it is 8 pixels wide and 16 high. All
// positions are moved by half a pixel, so x = 10 becomes 9.5, and the viewport's top of 60 is
// added to y.
TEST_F(DebugTextTest, EachCharacterIsTwoTrianglesFromTheFontGrid) {
  D3DCore.SetViewport(0, 0, 640, 480, 640, 360);  // text is placed inside the viewport
  D3DCore.BeginScene(false, true);
  calls().clear();
  D3DCore.PrintTextScaled("A\xC8", 10, 20, 2, false, false);
  EXPECT_EQ(only({"Draw"}), (std::vector<std::string>{"DrawPrimitive 4 0 4"}));
  EXPECT_EQ(count("SetRenderState 60 " + std::to_string(FONT_FACTOR)), 1);
  const std::vector<Glyph> v = lastText();
  ASSERT_EQ(v.size(), 12u);
  // 'A' (65): column 1, row 4.
  const float top = 20 + 60 - 0.5f, bottom = 20 + 60 + 16 - 0.5f;
  // The grid has 16 columns of 0.0625 and rows of 0.125. Code 65 = 4 * 16 + 1 gives u = 0.0625 and
  // v = 0.5. The '?' below, 63 = 3 * 16 + 15, is found the same way.
  const Glyph a[6] = {{9.5f, top, 0.01f, 100, 0.0625f, 0.5f},  {17.5f, top, 0.01f, 100, 0.125f, 0.5f},
                      {9.5f, bottom, 0.01f, 100, 0.0625f, 0.625f}, {17.5f, top, 0.01f, 100, 0.125f, 0.5f},
                      {17.5f, bottom, 0.01f, 100, 0.125f, 0.625f}, {9.5f, bottom, 0.01f, 100, 0.0625f, 0.625f}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, a[i].x);
    EXPECT_FLOAT_EQ(v[i].y, a[i].y);
    EXPECT_FLOAT_EQ(v[i].z, a[i].z);
    EXPECT_FLOAT_EQ(v[i].rhw, a[i].rhw);
    EXPECT_FLOAT_EQ(v[i].u, a[i].u);
    EXPECT_FLOAT_EQ(v[i].v, a[i].v);
  }
  // The next pen position is 8 pixels on; a code above 127 shows the '?' glyph (63).
  EXPECT_FLOAT_EQ(v[6].x, 17.5f);
  EXPECT_FLOAT_EQ(v[6].u, 15 * 0.0625f);
  EXPECT_FLOAT_EQ(v[6].v, 3 * 0.125f);
}

// Mode 0 shows all four kinds, mode 1 hides plain PrintText, and mode 2 leaves just the scaled
// text that asks to be shown there. The recording is cleared for each case, so a count of 1 or 0
// belongs to that case alone.
TEST_F(DebugTextTest, TextModesChooseWhatIsShown) {
  struct Case {
    std::uint32_t mode;
    int kind;  // 0 PrintText, 1 PrintStatusText, 2 scaled, 3 scaled shown in mode 2
    bool drawn;
  } cases[] = {
      {0, 0, true},  {0, 1, true},  {0, 2, true},  {0, 3, true},  {1, 0, false}, {1, 1, true},
      {1, 2, true},  {1, 3, true},  {2, 0, false}, {2, 1, false}, {2, 2, false}, {2, 3, true},
  };
  D3DCore.BeginScene(false, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind);
    D3DCore.SetTextMode(c.mode);
    calls().clear();
    if (c.kind == 0) D3DCore.PrintText("x", 0, 0);
    if (c.kind == 1) D3DCore.PrintStatusText("x", 0, 0);
    if (c.kind >= 2) D3DCore.PrintTextScaled("x", 0, 0, 1, false, c.kind == 3);
    EXPECT_EQ(only({"Draw"}).size(), c.drawn ? 1u : 0u);
  }
}

TEST_F(DebugTextTest, NothingOutsideASceneAndLongTextIsCutToOneLock) {
  D3DCore.PrintText("no scene", 0, 0);
  D3DCore.PrintText("", 0, 0);
  D3DCore.PrintText(nullptr, 0, 0);
  EXPECT_TRUE(only({"Draw"}).empty());

  AssertCapture asserts;
  D3DCore.BeginScene(false, false);
  const std::string line(1000, 'w');
  D3DCore.PrintText(line.c_str(), 0, 0);
  // A third of the buffer is 4000 vertices, and at 6 a character that holds 666 whole characters:
  // 3996 vertices or 1332 triangles. Cutting the text there keeps the lock within the limit, which
  // is why no assertion is expected.
  EXPECT_EQ(printBuffer().LastVertices, 666u * 6);  // a third of 12000 vertices
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(count("DrawPrimitive 4 0 1332"), 1);
}

TEST_F(DebugTextTest, ForcedSceneTextDrawsWithoutTheWrapperSceneFlag) {
  // The device's scene is open, but not through the wrapper: only the forced flag lets
  // the text through, and the device must take its draw.
  ASSERT_EQ(real->BeginScene(), D3D_OK);
  ASSERT_FALSE(D3DCore.BegunScene);
  device()->clearRecords();
  AssertCapture asserts;
  D3DCore.PrintTextScaled("forced", 0, 0, 1, true, false);
  // The forced print marks the wrapper's scene as begun, so the EndScene below can close the scene
  // that was opened directly on the device.
  EXPECT_TRUE(D3DCore.BegunScene);
  EXPECT_EQ(only({"Draw"}), (std::vector<std::string>{"DrawPrimitive 4 0 12"}));
  // The recorder shows that the draw was sent; the headless device's own record shows that it was
  // accepted, with 6 characters * 2 = 12 triangles and the print format set.
  ASSERT_EQ(device()->draws().size(), 1u);
  EXPECT_EQ(device()->draws()[0].call.primitiveCount, 12u);
  EXPECT_EQ(device()->draws()[0].state.vertexShader, DEBUG_PRINT_FVF);
  EXPECT_EQ(asserts.count(), 0u);
  D3DCore.EndScene(false);
  EXPECT_FALSE(D3DCore.BegunScene);
}

}  // namespace frame_test
