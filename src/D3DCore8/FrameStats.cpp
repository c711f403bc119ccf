// Per-second frame statistics and the overlay that shows them.
#include "D3DCore8/D3DCore.h"

#include "D3DCore8/NumberFormat.h"
#include "platform/win32/Win32Kernel.h"

#include <algorithm>
#include <cstdio>

// Turns the sums of one interval into rates per second, per frame and per draw call. Divisors are
// raised to at least 1, so an interval without frames or calls gives no division by zero. For
// example, 120,000 triangles in 60 frames, 600 calls and 1000 ms give 60 FPS, 120,000 TPS, 2000
// TPF and 200 TPC.
FrameStats ComputeFrameStats(const FrameCounters& sums, std::uint32_t frames, std::uint32_t elapsedMs) {
  FrameStats s;
  const float t = static_cast<float>(std::max<std::uint32_t>(elapsedMs, 1));
  const float f = static_cast<float>(std::max<std::uint32_t>(frames, 1));
  const float c = static_cast<float>(std::max<std::uint32_t>(sums.DrawCalls, 1));
  const float tris = static_cast<float>(sums.Triangles);
  // The counts are unsigned, so the subtraction is capped first: 5 triangles with 8 degenerate
  // ones give 0 instead of wrapping to about four billion.
  const float good = static_cast<float>(sums.Triangles - std::min(sums.DegenerateTriangles, sums.Triangles));
  // Sets all degenerate triangles against the strips: 100 strip triangles and 30 degenerate ones
  // leave 70.
  const float stripGood =
      static_cast<float>(sums.StripTriangles - std::min(sums.DegenerateTriangles, sums.StripTriangles));
  s.FPS = static_cast<float>(frames) * 1000.0f / t;
  s.TPS = tris * 1000.0f / t;
  s.TPSNonDegenerate = good * 1000.0f / t;
  s.TPF = tris / f;
  s.DegeneratePF = static_cast<float>(sums.DegenerateTriangles) / f;
  s.ListTPF = static_cast<float>(sums.ListTriangles) / f;
  s.StripTPF = static_cast<float>(sums.StripTriangles) / f;
  s.StripNonDegeneratePF = stripGood / f;
  s.FanTPF = static_cast<float>(sums.FanTriangles) / f;
  s.BPF = static_cast<float>(sums.Blocks) / f;
  s.RPF = static_cast<float>(sums.MaterialChanges) / f;
  s.FPF = static_cast<float>(sums.FVFChanges) / f;
  s.WPF = static_cast<float>(sums.WorldMatrixChanges) / f;
  s.SPF = static_cast<float>(sums.StreamChanges) / f;
  s.TPC = tris / c;
  s.TPCNonDegenerate = good / c;
  // Unlike the divisors above, tris is not raised to 1, so zero triangles need their own case.
  s.VPT = sums.Triangles ? static_cast<float>(sums.Vertices) / tris : 0.0f;
  return s;
}

int DegeneratePercent(const FrameStats& stats) {
  // A second without strip triangles has no degenerate share to show.
  if (stats.StripTPF <= 0.0f) return 0;
  // The fraction is cut off, not rounded: 125 degenerate against 1000 strip triangles per frame
  // show as 12.
  return static_cast<int>(stats.DegeneratePF * 100.0f / stats.StripTPF);
}

// Adds the counts of the current scene to the running sums and works out new figures once more
// than 1000 ms have passed. Until then callers get the figures of the last completed interval.
// Each call adds Counters again, so it should run once per scene.
void D3DCore::UpdateFrameStats(FrameStats* out) {
  // Several scenes may be drawn before one present; the flag, which Present clears, makes them
  // count as a single frame.
  if (!Selection.PresentDone) {
    ++StatFrames;
    Selection.PresentDone = 1;
  }
  StatSums.Add(Counters);
  const std::uint32_t now = timeGetTime();
  // Unsigned subtraction stays right when the millisecond timer wraps after about 49.7 days: from
  // 0xFFFFFF00 to 0x00000100 it gives 512.
  const std::uint32_t elapsed = now - StatLastTime;
  if (elapsed > 1000) {
    Stats = ComputeFrameStats(StatSums, StatFrames, elapsed);
    StatSums = FrameCounters{};
    StatFrames = 0;
    StatLastTime = now;
  }
  FramesPerSecond = Stats.FPS;
  if (out) *out = Stats;
}

// Fills in text and positions only and draws nothing. The result is the number of entries written;
// lines beyond capacity are dropped silently, and text too long for an entry is cut by snprintf.
int D3DCore::BuildStatsOverlay(OverlayLine* lines, int capacity) const {
  int n = 0;
  auto add = [&](int x, int y, bool status, const char* format, auto... args) {
    if (n >= capacity) return;
    OverlayLine& line = lines[n++];
    line.x = x;
    line.y = y;
    line.status = status;
    std::snprintf(line.text, sizeof line.text, format, args...);
  };
  // Counts per second read better whole; everything per frame or call keeps decimals.
  auto pair = [&](int y, float all, float good, const char* tail, bool status, bool whole = false) {
    if (whole) {
      add(10, y, status, "%s [", FormatCount(static_cast<std::int32_t>(all)));
      add(102, y, status, "%s%s", FormatCount(static_cast<std::int32_t>(good)), tail);
    } else {
      add(10, y, status, "%s [", FormatThousandths(all));
      add(102, y, status, "%s%s", FormatThousandths(good), tail);
    }
  };
  const int W = static_cast<int>(GetScreenWidth());
  const FrameStats& s = Stats;

  add(10, 10, true, "%s FPS", FormatThousandths(s.FPS));
  pair(20, s.TPS, s.TPSNonDegenerate, "] TPS", true, true);
  if (CurrentModeType)
    add(W - 72, 10, false, "%d x %d x %d", static_cast<int>(GetScreenWidth()), static_cast<int>(GetScreenHeight()),
        static_cast<int>(CurrentModeType->Depth));
  // Details of the depth format, mode, adapter and device are left out while their pointer is
  // null, so the number of lines varies.
  if (ActualZFormat) {
    const char* kind = WBufferInUse ? "W-Buffer" : "Z-Buffer";
    if (ActualZFormat->StencilBits)
      add(W - 72, 20, false, "%s: %d + %d", kind, static_cast<int>(ActualZFormat->DepthBits),
          static_cast<int>(ActualZFormat->StencilBits));
    else
      add(W - 72, 20, false, "%s: %d", kind, static_cast<int>(ActualZFormat->DepthBits));
  }
  if (CurrentDevice) add(W - 72, 30, false, "%s", CurrentDevice->WFog ? "PixelFog: W" : "PixelFog: Z");
  const char* processing = BehaviourFlags == D3DCREATE_HARDWARE_VERTEXPROCESSING   ? "HW V-Processing"
                           : BehaviourFlags == D3DCREATE_SOFTWARE_VERTEXPROCESSING ? "SW V-Processing"
                                                                                   : "Mixed V-Processing";
  add(W - 72, 40, false, "%s", processing);
  add(W - 72, 50, false, "%s", "StateBlk: Off");
  if (CurrentAdapter && CurrentAdapter->Description) add(160, 10, false, "%s", CurrentAdapter->Description);
  if (CurrentDevice) {
    const char* type = CurrentDevice->IsHAL ? "HAL: " : CurrentDevice->IsREF ? "REF: " : "SW:  ";
    add(160, 20, false, "%s %d Texture [%d Stage]", type, static_cast<int>(CurrentDevice->Stages),
        static_cast<int>(CurrentDevice->MaxTextureBlendStages));
  }
  pair(30, s.TPF, s.TPF - s.DegeneratePF, "] TPF", false);
  pair(40, s.TPC, s.TPCNonDegenerate, "] TPC", false);
  add(10, 50, false, "%s LTPF", FormatThousandths(s.ListTPF));
  pair(60, s.StripTPF, s.StripNonDegeneratePF, "] STPF", false);
  add(10, 70, false, "%s FTPF", FormatThousandths(s.FanTPF));
  add(10, 80, false, "%s %2d%%  DEGENPF", FormatThousandths(s.DegeneratePF), DegeneratePercent(s));
  add(128, 40, false, "%3d BPF", static_cast<int>(s.BPF));
  add(128, 50, false, "%3d RPF", static_cast<int>(s.RPF));
  add(128, 60, false, "%3d FPF", static_cast<int>(s.FPF));
  add(128, 70, false, "%3d WPF", static_cast<int>(s.WPF));
  add(124, 80, false, "%2.2f VPT", static_cast<double>(s.VPT));
  add(128, 90, false, "%3d SPF", static_cast<int>(s.SPF));
  return n;
}

// Updates the figures first so that the scene being ended is included. EndScene calls this before
// it closes the device scene, since the text still has to be drawn in it.
void D3DCore::DrawStatsOverlay() {
  UpdateFrameStats(nullptr);
  // With every optional line present, BuildStatsOverlay writes 25 entries, each pair taking two.
  // Adding more than seven needs a larger array and a larger capacity argument.
  OverlayLine lines[32];
  const int count = BuildStatsOverlay(lines, 32);
  for (int i = 0; i < count; ++i) {
    if (lines[i].status)
      PrintStatusText(lines[i].text, lines[i].x, lines[i].y);
    else
      PrintText(lines[i].text, lines[i].x, lines[i].y);
  }
}
