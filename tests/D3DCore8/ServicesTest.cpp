// Callbacks, state caches, the game-path search, error reports and the statistics.
#include "CoreFixture.h"

#include "D3DCore8/NumberFormat.h"
#include "platform/win32/Win32Kernel.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace services_test {

using testing_support::AssertCapture;

namespace {

// How often each numbered callback ran. Global because the callbacks take no argument that could
// carry a counter; SetUp zeroes it for every test.
int calls[11];
// Each N makes a separate function with its own address, so a slot can be compared with the
// callback put in it and each run lands in its own counter.
template <int N>
void callback() {
  ++calls[N];
}
// One more than the ten slots a kind has, so that the last can be used for the refused call.
D3DCoreCallback kCallbacks[11] = {callback<0>, callback<1>, callback<2>, callback<3>, callback<4>, callback<5>,
                                  callback<6>, callback<7>, callback<8>, callback<9>, callback<10>};

class Services : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(800, 600, 32, true));
    // Zeroed after the device is made, so that nothing run during start-up counts towards a test.
    for (int& c : calls) c = 0;
  }
};

}  // namespace

// Slots are handed out from 0 upwards, and a handle carries its kind and slot. The eleventh
// request gets index -1 and one report, and leaves the full table as it was.
TEST_F(Services, EleventhCallbackOfAKindIsRefusedAndTheTenStay) {
  D3DCoreHandle handles[11];
  AssertCapture asserts;
  for (int i = 0; i < 10; ++i) {
    D3DCore.AddCallback(&handles[i], D3DCORE_RESTORE, kCallbacks[i]);
    EXPECT_EQ(handles[i].Type, D3DCORE_RESTORE);
    EXPECT_EQ(handles[i].Index, i);
  }
  EXPECT_EQ(asserts.count(), 0u);
  D3DCore.AddCallback(&handles[10], D3DCORE_RESTORE, kCallbacks[10]);
  EXPECT_EQ(handles[10].Index, -1);
  EXPECT_EQ(asserts.count(), 1u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(D3DCore.D3DCoreFunc[D3DCORE_RESTORE][i], kCallbacks[i]);

  D3DCore.RunCallbacks(D3DCORE_RESTORE);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(calls[i], 1);
  EXPECT_EQ(calls[10], 0);

  // The refused handle names no slot: removing it reports and touches nothing.
  asserts.clear();
  D3DCore.RemoveCallback(handles[10]);
  EXPECT_EQ(asserts.count(), 1u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(D3DCore.D3DCoreFunc[D3DCORE_RESTORE][i], kCallbacks[i]);
  // Frees the slots again, as the table belongs to the global core and not to this test.
  for (int i = 0; i < 10; ++i) D3DCore.RemoveCallback(handles[i]);
}

TEST_F(Services, RemovingAnEmptySlotOrABadKindReportsAndChangesNothing) {
  D3DCoreHandle handle;
  D3DCore.AddCallback(&handle, D3DCORE_OVERLAY, kCallbacks[0]);
  D3DCore.RemoveCallback(handle);
  AssertCapture asserts;
  // The handle was good until the line before the capture, so this second removal finds its slot
  // already null and must report that without changing it.
  D3DCore.RemoveCallback(handle);
  EXPECT_TRUE(asserts.sawExpression("D3DCoreFunc[Handle.Type][Handle.Index] != NULL"));
  EXPECT_EQ(D3DCore.D3DCoreFunc[D3DCORE_OVERLAY][0], nullptr);

  asserts.clear();
  D3DCoreHandle bad;
  D3DCore.AddCallback(&bad, 5, kCallbacks[0]);
  EXPECT_EQ(bad.Index, -1);
  EXPECT_EQ(asserts.count(), 1u);
  // The slot index 0 is a good one, so only the kind 7 can cause the report. The count runs on
  // from the refused kind 5 above, hence 2.
  D3DCore.RemoveCallback(D3DCoreHandle{7, 0});
  EXPECT_EQ(asserts.count(), 2u);
}

TEST_F(Services, StateCachesSendChangesAndKeepRepeatsAwayFromTheDevice) {
  IDirect3DDevice8* dev = DXInterface.ID3DDevice;
  DWORD value = 0;
  // Behind the cache's back the device is given another value: a repeat through the
  // cache must not overwrite it, a change must.
  struct Case {
    // The same setting reached three ways: cached goes through the core, direct goes past it to
    // the device, and read asks the device what it now holds.
    const char* what;
    std::function<HRESULT(DWORD)> cached;
    std::function<void(DWORD)> direct;
    std::function<DWORD()> read;
  };
  // The lambdas that capture refer to this test's device pointer and its one scratch value, so
  // they must not outlive the test.
  const std::vector<Case> cases = {
      {"render state", [](DWORD v) { return D3DCore.SetRenderState(D3DRS_ALPHABLENDENABLE, v); },
       [&](DWORD v) { dev->SetRenderState(D3DRS_ALPHABLENDENABLE, v); },
       [&] { dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &value); return value; }},
      {"stage state", [](DWORD v) { return D3DCore.SetTextureStageState(1, D3DTSS_ALPHAOP, v); },
       [&](DWORD v) { dev->SetTextureStageState(1, D3DTSS_ALPHAOP, v); },
       [&] { dev->GetTextureStageState(1, D3DTSS_ALPHAOP, &value); return value; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Traced: 3 goes through and the device holds 3. The device is then set to 5 directly; a
    // cached 3 is a repeat and is held back, so 5 stays, while a cached 2 is a change and arrives.
    // The numbers are only markers that have to differ.
    EXPECT_EQ(c.cached(3), D3D_OK);
    EXPECT_EQ(c.read(), 3u);
    c.direct(5);
    EXPECT_EQ(c.cached(3), D3D_OK);
    EXPECT_EQ(c.read(), 5u) << "an unchanged value reached the device";
    EXPECT_EQ(c.cached(2), D3D_OK);
    EXPECT_EQ(c.read(), 2u);
    c.direct(5);
    // The cache still remembers 2 while the device holds 5. Forgetting the remembered value is
    // what lets the same 2 be sent again.
    D3DCore.InvalidateStateCaches();
    EXPECT_EQ(c.cached(2), D3D_OK);
    EXPECT_EQ(c.read(), 2u) << "after invalidation the value must reach the device";
  }

  // Two textures of the same kind, told apart by pointer: one goes in through the cache, the other
  // behind its back.
  IDirect3DTexture8* a = nullptr;
  IDirect3DTexture8* b = nullptr;
  ASSERT_EQ(D3DCore.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);
  ASSERT_EQ(D3DCore.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b), D3D_OK);
  IDirect3DBaseTexture8* bound = nullptr;
  D3DCore.SetTexture(2, a);
  dev->SetTexture(2, b);
  D3DCore.SetTexture(2, a);
  dev->GetTexture(2, &bound);
  EXPECT_EQ(bound, b);
  // GetTexture adds a reference to what it returns, so it is given back here before the pointer is
  // used again.
  SafeRelease(&bound);
  // Null differs from the remembered texture, so it must be sent on like any other change, and the
  // device drops the texture it held.
  D3DCore.SetTexture(2, nullptr);
  dev->GetTexture(2, &bound);
  EXPECT_EQ(bound, nullptr);
  AssertCapture asserts;
  // Stages run from 0 to 7, so 8 is the first one out of range: it must be reported and refused
  // with an error code.
  EXPECT_EQ(D3DCore.SetTexture(8, a), D3DERR_INVALIDCALL);
  EXPECT_TRUE(asserts.sawExpression("Stage >= 0 && Stage < 8"));
  SafeRelease(&a);
  SafeRelease(&b);
}

// Saves 1 and 4, changes them to 0 and 2, then restores. The values are read from the device
// itself, so the restore has to get past the state caches and not just put the core's own copies
// right.
TEST_F(Services, ForcedStatesComeBackFromTheirSavedValues) {
  D3DCore.ForceRenderState(D3DRS_ALPHABLENDENABLE, 1);
  D3DCore.ForceTextureStageState(0, D3DTSS_ALPHAOP, 4);
  D3DCore.SaveRenderStates();
  D3DCore.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  D3DCore.SetTextureStageState(0, D3DTSS_ALPHAOP, 2);
  D3DCore.RestoreRenderStates();
  DWORD value = 0;
  DXInterface.ID3DDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, 1u);
  DXInterface.ID3DDevice->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
  EXPECT_EQ(value, 4u);
  EXPECT_EQ(D3DCore.ActiveStages, D3DCore.CurrentDevice->MaxTextureBlendStages);
}

TEST_F(Services, ReportDXErrorNamesTheCodeInEightColumns) {
  AssertCapture asserts;
  D3DCore.ReportDXError(static_cast<HRESULT>(0xFEDC0005));
  D3DCore.ReportDXError(static_cast<HRESULT>(0x1234));
  ASSERT_EQ(asserts.count(), 2u);
  EXPECT_EQ(asserts.failures()[0].message, "DX ERROR: FEDC0005\nD3D not supported in current screen mode");
  // The code is padded with spaces to eight columns: 0x1234 gets four in front, after the one that
  // follows the colon. Finding the text at position 0 checks only the start, leaving the
  // description open.
  EXPECT_EQ(asserts.failures()[1].message.rfind("DX ERROR:     1234\n", 0), 0u);
  EXPECT_EQ(asserts.failures()[0].expression, "false");
}

// ---- game path ----

class GamePath : public Services {
 protected:
  // Only override slot 2 is filled, so the search has to pass over the empty slots before it.
  void SetUp() override {
    Services::SetUp();
    D3DCore.ClearOverridePaths();
    D3DCore.SetOverridePath("override\\", 2);
  }
  void TearDown() override {
    D3DCore.ClearOverridePaths();
    D3DCore.SetDebugRSMName("");
    Services::TearDown();
  }
  std::string find(const char* name, bool quiet = false) {
    CBaseFile file;
    char found[GAMEPATH_SIZE] = "";
    const bool ok = D3DCore.FindOnGamePath(&file, name, "data\\level1", "Textures", FILE_READ, found, quiet);
    EXPECT_EQ(ok, file.IsOpen());
    return ok ? found : "<none>";
  }
};

// Each case takes away the winner of the one before. The override folder and the Textures folder
// are tried with the bare file name, while the root is tried with the name as given, "models\"
// included.
TEST_F(GamePath, CandidatesAreTriedInOrder) {
  const struct {
    std::vector<std::string> files;
    const char* expected;
  } cases[] = {
      {{"override/tree.tga", "data/level1/models/tree.tga", "data/level1/Textures/tree.tga"}, "override\\tree.tga"},
      {{"data/level1/models/tree.tga", "data/level1/Textures/tree.tga"}, "data\\level1\\models\\tree.tga"},
      {{"data/level1/Textures/tree.tga"}, "data\\level1\\Textures\\tree.tga"},
      // Above the root nothing is searched.
      {{"data/Textures/tree.tga", "Textures/tree.tga"}, "<none>"},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps the files of an earlier one from being found.
    testing_support::ScratchDir scratch;
    for (const std::string& f : c.files) scratch.writeFile(f, "x");
    AssertCapture asserts;
    EXPECT_EQ(find("models\\tree.tga", true), c.expected);
    EXPECT_EQ(asserts.count(), 0u);
  }
}

TEST_F(GamePath, ANameUnderTheRootIsNotPrefixedAgainAndAMissOnlyReportsWhenNotQuiet) {
  dir.writeFile("data/level1/models/rock.tga", "x");
  // The root is recognised whatever its letter case, and the path comes back in the caller's
  // spelling. Adding the root again would give a path that doesn't exist.
  EXPECT_EQ(find("DATA\\LEVEL1\\models\\rock.tga"), "DATA\\LEVEL1\\models\\rock.tga");

  D3DCore.SetDebugRSMName("models\\rock.rsm");
  AssertCapture asserts;
  EXPECT_EQ(find("models\\missing.tga"), "<none>");
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_EQ(asserts.failures()[0].message,
            "Failed to find data\\level1\\models\\missing.tga on game path\nRSM: models\\rock.rsm");
  EXPECT_EQ(find("models\\missing.tga", true), "<none>");
  EXPECT_EQ(asserts.count(), 1u);
}

TEST_F(GamePath, OverrideIndexOutsideTheTableChangesNothing) {
  AssertCapture asserts;
  D3DCore.SetOverridePath("x\\", 6);
  D3DCore.SetOverridePath("x\\", -1);
  EXPECT_TRUE(asserts.sawMessage("Too many override paths. Only 6 allowed"));
  EXPECT_TRUE(asserts.sawExpression("Idx >= 0"));
  EXPECT_STREQ(D3DCore.OverridePaths[2], "override\\");
  // The table has slots 0 to 5. Slot 2 keeps the fixture's path, and the others must still be
  // empty after both refused calls.
  for (int i : {0, 1, 3, 4, 5}) EXPECT_STREQ(D3DCore.OverridePaths[i], "");
}

// ---- statistics ----

TEST(FrameStatistics, ASecondWithoutStripTrianglesShowsZeroPercent) {
  FrameCounters sums;
  sums.Triangles = 300;
  sums.DegenerateTriangles = 12;
  sums.ListTriangles = 300;
  const FrameStats s = ComputeFrameStats(sums, 30, 1000);
  EXPECT_EQ(DegeneratePercent(s), 0);
  EXPECT_FLOAT_EQ(s.FPS, 30.0f);
  EXPECT_FLOAT_EQ(s.TPF, 10.0f);

  // The percentage is taken of the strip triangles alone: 25 of 100 is 25, where 25 of all 300
  // would give 8. With no strips it is 0 instead of a division by zero.
  sums.StripTriangles = 100;
  sums.DegenerateTriangles = 25;
  EXPECT_EQ(DegeneratePercent(ComputeFrameStats(sums, 1, 1000)), 25);
}

TEST(FrameStatistics, NoDrawCallsDivideByOneAndNoTrianglesGiveZeroVerticesPerTriangle) {
  FrameCounters sums;
  const FrameStats empty = ComputeFrameStats(sums, 0, 1500);
  EXPECT_EQ(empty.TPC, 0.0f);
  EXPECT_EQ(empty.VPT, 0.0f);
  EXPECT_EQ(empty.FPS, 0.0f);
  // DrawCalls is still 0, so triangles per call is 40 / 1. Vertices per triangle is 120 / 40 = 3,
  // and 40 triangles in 2000 ms is 20 a second.
  sums.Triangles = 40;
  sums.Vertices = 120;
  const FrameStats some = ComputeFrameStats(sums, 2, 2000);
  EXPECT_FLOAT_EQ(some.TPC, 40.0f);
  EXPECT_FLOAT_EQ(some.VPT, 3.0f);
  EXPECT_FLOAT_EQ(some.TPS, 20.0f);
}

TEST_F(Services, StatisticsCountOneFramePerPresentAndComputeRatesOnlyAfterASecond) {
  D3DCore.StatSums = FrameCounters{};
  D3DCore.StatFrames = 0;
  D3DCore.Stats = FrameStats{};
  D3DCore.Selection.PresentDone = 0;
  FrameCounters scene;
  scene.DrawCalls = 10;
  scene.Triangles = 300;
  scene.DegenerateTriangles = 30;
  scene.Vertices = 900;
  scene.ListTriangles = 150;
  scene.StripTriangles = 100;
  scene.FanTriangles = 50;
  scene.Blocks = 4;
  scene.MaterialChanges = 6;
  scene.FVFChanges = 2;
  scene.WorldMatrixChanges = 8;
  scene.StreamChanges = 3;
  D3DCore.Counters = scene;

  // Within the second: two flushed scenes of one frame, a present, a scene of the next.
  D3DCore.StatLastTime = timeGetTime();
  // The first scene after a present opens a frame and the second only adds to it, so the count is
  // 1 after both. A null pointer is allowed when no copy of the rates is wanted.
  D3DCore.UpdateFrameStats(nullptr);
  D3DCore.UpdateFrameStats(nullptr);
  EXPECT_EQ(D3DCore.StatFrames, 1u);
  D3DCore.Present(false);
  D3DCore.UpdateFrameStats(nullptr);
  EXPECT_EQ(D3DCore.StatFrames, 2u);
  // Counters is not refilled between calls, so each of the three adds the same 300 triangles.
  EXPECT_EQ(D3DCore.StatSums.Triangles, 900u);
  EXPECT_EQ(D3DCore.Stats.FPS, 0.0f);

  // Past the second: a fourth scene of the same frame, and the rates over all four.
  const DWORD start = timeGetTime() - 2000;
  // Moving the last time back two seconds lets the next call close the period without a real wait.
  D3DCore.StatLastTime = start;
  FrameStats s;
  D3DCore.UpdateFrameStats(&s);
  // The length is taken from the time the core itself stored, so the expected rates hold however
  // long the calls took.
  const float t = static_cast<float>(D3DCore.StatLastTime - start);
  ASSERT_GT(t, 1000.0f);
  // Four scenes were summed over two frames: 4 * 10 = 40 draw calls, 4 * 300 = 1200 triangles and
  // 4 * 30 = 120 degenerate ones, which leaves 1080, or 400 - 120 = 280 for strips.
  const float f = 2.0f, c = 40.0f;
  EXPECT_FLOAT_EQ(s.FPS, f * 1000.0f / t);
  EXPECT_FLOAT_EQ(s.TPS, 1200.0f * 1000.0f / t);
  EXPECT_FLOAT_EQ(s.TPSNonDegenerate, 1080.0f * 1000.0f / t);
  EXPECT_FLOAT_EQ(s.TPF, 1200.0f / f);
  EXPECT_FLOAT_EQ(s.DegeneratePF, 120.0f / f);
  EXPECT_FLOAT_EQ(s.ListTPF, 600.0f / f);
  EXPECT_FLOAT_EQ(s.StripTPF, 400.0f / f);
  EXPECT_FLOAT_EQ(s.StripNonDegeneratePF, 280.0f / f);
  EXPECT_FLOAT_EQ(s.FanTPF, 200.0f / f);
  EXPECT_FLOAT_EQ(s.BPF, 16.0f / f);
  EXPECT_FLOAT_EQ(s.RPF, 24.0f / f);
  EXPECT_FLOAT_EQ(s.FPF, 8.0f / f);
  EXPECT_FLOAT_EQ(s.WPF, 32.0f / f);
  EXPECT_FLOAT_EQ(s.SPF, 12.0f / f);
  EXPECT_FLOAT_EQ(s.TPC, 1200.0f / c);
  EXPECT_FLOAT_EQ(s.TPCNonDegenerate, 1080.0f / c);
  EXPECT_FLOAT_EQ(s.VPT, 3600.0f / 1200.0f);
  EXPECT_EQ(D3DCore.FramesPerSecond, s.FPS);
  // The next second starts from nothing.
  EXPECT_EQ(D3DCore.StatFrames, 0u);
  EXPECT_EQ(D3DCore.StatSums.Triangles, 0u);
  D3DCore.Counters = FrameCounters{};
}

TEST_F(Services, OverlayShowsZeroPercentAndTheDeviceDescription) {
  D3DCore.Stats = ComputeFrameStats(FrameCounters{}, 0, 1000);
  D3DCore::OverlayLine lines[32];
  const int n = D3DCore.BuildStatsOverlay(lines, 32);
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) texts.push_back(std::to_string(lines[i].x) + "," + std::to_string(lines[i].y) + " " +
                                              lines[i].text);
  // Position and text are compared as one string, so a line that moves fails just as a changed one
  // does, while the order of the lines doesn't matter.
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("10,80 0.000        0%  DEGENPF"));
  EXPECT_TRUE(has("728,10 800 x 600 x 32"));
  EXPECT_TRUE(has("728,40 HW V-Processing"));
  EXPECT_TRUE(has("160,10 Quarnel headless adapter"));
  EXPECT_TRUE(has("124,80 0.00 VPT"));
}

TEST(NumberFormat, CountsAndThousandthsArePaddedToElevenCharacters) {
  EXPECT_STREQ(FormatCount(12), "12         ");
  EXPECT_STREQ(FormatCount(1234), "1,234      ");
  EXPECT_STREQ(FormatCount(1234567), "1,234,567  ");
  // Groups after the first keep their zeros: 1000005 is "1,000,005", not "1,0,5".
  EXPECT_STREQ(FormatCount(1000005), "1,000,005  ");
  // These fractions are exact in binary, so rounding can't change the third decimal.
  EXPECT_STREQ(FormatThousandths(0.5f), "0.500      ");
  EXPECT_STREQ(FormatThousandths(12.25f), "12.250     ");
  EXPECT_STREQ(FormatThousandths(1234.5f), "1,234.500  ");
}

}  // namespace services_test
