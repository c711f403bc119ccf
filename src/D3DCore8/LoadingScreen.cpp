// The loading screen: a stack of up to eight message levels, a ring of history lines,
// the elapsed time and the title, redrawn at most every 100 ms while the window keeps
// pumping its messages.
#include "D3DCore8/D3DCore.h"

#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "platform/win32/Win32Kernel.h"

#include <cstdio>
#include <cstring>

namespace {

// The positions of the levels and the title, worked out once per loading screen.
void layOutFirstDraw(LoadingScreenState& L, std::int32_t screenWidth, const char* title) {
  L.DispLevels = 0;
  L.Scale = screenWidth / 320;
  if (L.Scale < 1) {
    assertFailed("Scale >= 1", __FILE__, __LINE__);
    L.Scale = 1;
  }
  L.LevelX = 30 * L.Scale;
  L.LevelY = 60 * L.Scale;
  L.TitleX = (screenWidth - static_cast<std::int32_t>(std::strlen(title)) * 8 * L.Scale) / 2;
  L.TitleY = 20 * L.Scale;
  L.LastUpdate = 0;
}

// A message opens a level, an empty one closes the newest. Returns the opened level, 0 otherwise.
int pushOrPopLevel(LoadingScreenState& L, const char* message) {
  if (message[0] == 0) {
    if (L.DispLevels != 0)
      --L.DispLevels;
    else
      assertFailed("DispLevels != 0", __FILE__, __LINE__);
    return 0;
  }
  if (L.DispLevels >= LOADING_LEVELS) {
    // The table is full: the level is not shown, the rest of the screen still is.
    assertFailed("DispLevels < 8", __FILE__, __LINE__);
    return 0;
  }
  boundedCopy(L.Messages[L.DispLevels], LOADING_MESSAGE_SIZE, message);
  return static_cast<int>(L.DispLevels++);
}

// The ring slot of the k-th newest history line.
std::int32_t historyRow(const LoadingScreenState& L, std::uint32_t k) {
  const std::int32_t lines = static_cast<std::int32_t>(LOADING_HISTORY_LINES);
  return ((L.HistoryIndex - static_cast<std::int32_t>(k)) % lines + lines) % lines;
}

void logAbortQuestion() {
  // The question as the program would put it to the user: under its name.
  char entry[160] = {};
  if (WinCore.appName) std::snprintf(entry, sizeof entry, "%s\n", WinCore.appName);
  boundedAppend(entry, sizeof entry, "Abort Load?");
  writeLogEntry(entry);
}

}  // namespace

void D3DCore::SetLoadingScreen(bool enable, bool /*flag*/) {
  if (!enable) {
    Loading.LoadingScreenOn = 0;
    return;
  }
  Loading.HistoryCount = 0;
  Loading.HistoryIndex = -1;
  Loading.DispLevels = 0;
  if (Loading.LoadingScreenOn) return;
  Loading.FirstDraw = 1;
  Loading.LoadingScreenOn = 1;
}

int D3DCore::UpdateLoadingScreen(const char* message, bool force) {
  if (!WaitOutLostDevice()) return 0;

  LoadingScreenState& L = Loading;
  if (!L.LoadingScreenOn || !FontLoaded) return 0;
  ASSERT(DeviceActive);

  char title[160];
  std::snprintf(title, sizeof title, "Loading %s - Please Wait", WinCore.appName ? WinCore.appName : "");
  if (L.FirstDraw) layOutFirstDraw(L, static_cast<std::int32_t>(GetScreenWidth()), title);

  if (message == nullptr || std::strlen(message) >= LOADING_MESSAGE_SIZE) return 0;
  const int result = pushOrPopLevel(L, message);

  const std::uint32_t now = timeGetTime();
  if (force || now > L.LastUpdate + LOADING_REDRAW_MS) {
    DrawLoadingScreen(title);
    L.LastUpdate = now;
  }

  if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) logAbortQuestion();
  return result;
}

bool D3DCore::WaitOutLostDevice() {
  // The window stays responsive, and a lost device is waited for here.
  for (;;) {
    WinCore.processMessages(false);
    if (!DeviceActive || DXInterface.ID3DDevice == nullptr) return true;
    CheckDeviceState();
    if (ResetFailed) return false;
    if (!DeviceLost) return true;
  }
}

void D3DCore::DrawLoadingScreen(const char* title) {
  const LoadingScreenState& L = Loading;
  ASSERT(!BegunScene);
  // A black clear without the statistics, whatever the game has set for its own frames.
  const std::uint8_t savedClear = ClearEnabled, savedStats = StatsOverlay;
  const std::uint32_t savedColour = ClearColour;
  ClearEnabled = 1;
  ClearColour = 0x00000000;
  StatsOverlay = 0;
  BeginScene(true, false);
  DrawLoadingTime();
  const std::int32_t S = L.Scale;
  for (std::uint32_t i = 0; i < L.DispLevels; ++i)
    PrintTextScaled(L.Messages[i], L.LevelX + 4 * S * static_cast<std::int32_t>(i),
                    L.LevelY + 10 * S * static_cast<std::int32_t>(i), S, false, false);
  for (std::uint32_t k = 0; k < L.HistoryCount; ++k) {
    const char* line = L.History[historyRow(L, k)];
    const std::int32_t scale = 4 * static_cast<std::int32_t>(std::strlen(line)) < 320 ? S : S / 2;
    const std::int32_t y = static_cast<std::int32_t>(L.ViewportHeight) - static_cast<std::int32_t>(k + 2) * 10 * S;
    PrintTextScaled(line, 0, y, scale, false, false);
  }
  PrintTextScaled(title, L.TitleX, L.TitleY, 2 * S, false, false);
  EndScene(true);
  Present(true);
  ClearEnabled = savedClear;
  ClearColour = savedColour;
  StatsOverlay = savedStats;
}

void D3DCore::AddLoadingLine(const char* text) {
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  if (length >= LOADING_HISTORY_TEXT) return;
  if (!Loading.LoadingScreenOn || !FontLoaded) return;
  const char* tail = length > LOADING_HISTORY_KEEP ? text + (length - LOADING_HISTORY_KEEP) : text;
  Loading.HistoryIndex = (Loading.HistoryIndex + 1) % static_cast<std::int32_t>(LOADING_HISTORY_LINES);
  std::snprintf(Loading.History[Loading.HistoryIndex], sizeof Loading.History[0], " %s ", tail);
  if (Loading.HistoryCount < LOADING_HISTORY_LINES) ++Loading.HistoryCount;
}

void D3DCore::ShowLoadingLine(const char* text) {
  AddLoadingLine(text);
  UpdateLoadingScreen(" ", true);
}

void D3DCore::DrawLoadingTime() {
  LoadingScreenState& L = Loading;
  const std::int32_t W = static_cast<std::int32_t>(GetScreenWidth());
  if (L.FirstDraw) {
    L.ViewportHeight = LastViewPort.Height;
    L.FirstDraw = 0;
    L.TimeScale = W / 320 < 1 ? 1 : W / 320;
    L.TimeStart = timeGetTime();
    L.TimeX = W - 40 * L.TimeScale;
    L.TimeY = static_cast<std::int32_t>(L.ViewportHeight) - 8 * L.TimeScale;
  }
  char text[32];
  std::snprintf(text, sizeof text, "Time: %d", static_cast<int>((timeGetTime() - L.TimeStart) / 1000));
  PrintTextScaled(text, L.TimeX, L.TimeY, L.TimeScale, false, true);
}

void D3DCore::LogMessage(const char* text) { WinCore::logMessage(text); }
