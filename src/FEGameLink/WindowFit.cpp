// Stepping a window's size down until it fits the screen (see the header).
#include "FEGameLink/WindowFit.h"

#include "FEGameLink/FEGameLink.h"
#include "WinCore/WinCore.h"
#include "platform/win32/Win32User.h"

bool windowFitsScreen(std::uint32_t width, std::uint32_t height) {
  RECT area{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return true;
  RECT frame{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  AdjustWindowRect(&frame, WinCore::WINDOW_STYLE, FALSE);
  return frame.right - frame.left <= area.right - area.left && frame.bottom - frame.top <= area.bottom - area.top;
}

bool stepWindowDownToFit(std::uint32_t* width, std::uint32_t* height) {
  if (windowFitsScreen(*width, *height)) return false;
  // The classes' sizes grow with the class: the first smaller one from the top that fits.
  const TVideoDefaults* sizes = CFEGameLink::videoDefaults;
  for (std::int32_t cls = static_cast<std::int32_t>(HARDWARE_CLASSES) - 1; cls >= 0; --cls) {
    const std::uint32_t w = sizes[cls].width, h = sizes[cls].height;
    if (w > *width || h > *height || (w == *width && h == *height)) continue;
    if (cls > 0 && !windowFitsScreen(w, h)) continue;
    *width = w;
    *height = h;
    return true;
  }
  return false;
}
