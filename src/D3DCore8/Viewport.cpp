// The viewport: split-screen and letterbox/windowbox areas with even sizes, the whole
// screen with a clear, and the bars around a reduced viewport.
#include "D3DCore8/D3DCore.h"

#include "utility/Assert.h"

#include <cmath>

namespace {

IDirect3DDevice8* viewportDevice() { return DXInterface.ID3DDevice; }

// The margin that leaves 99% of the size, taken as an even number of pixels.
std::uint32_t safeMargin(std::uint32_t size) {
  // 640 gives 633, made even as 632, so the margin is 4; 480 gives 475, then 474, and a margin of
  // 3.
  const std::uint32_t used = static_cast<std::uint32_t>(std::floor(static_cast<double>(size) * 0.99)) & ~1u;
  return (size - used) / 2;
}

void setDeviceViewport(const D3DVIEWPORT8& vp) {
  // Without a device SetViewport and SetLetterboxViewport still record their sizes; just the
  // device call is left out.
  if (viewportDevice() == nullptr) return;
  const HRESULT Err = viewportDevice()->SetViewport(&vp);
  ASSERT(Err == D3D_OK);
}

}  // namespace

// Centres the used part in the area at X, Y and keeps the result in LastViewPort and
// CurrentViewportInfo. FullViewPortWidth and FullViewPortHeight hold the area's size, from which
// ClearViewportBorders later works out the bars.
void D3DCore::SetViewport(std::uint32_t X, std::uint32_t Y, std::uint32_t Width, std::uint32_t Height,
                          std::uint32_t UsedWidth, std::uint32_t UsedHeight) {
  ASSERT((UsedWidth & 1) == 0);
  ASSERT((UsedHeight & 1) == 0);
  ASSERT((Width & 1) == 0);
  ASSERT((Height & 1) == 0);
  ASSERT(UsedWidth <= Width);
  ASSERT(UsedHeight <= Height);
  // A used part larger than the area would put the viewport outside the target.
  if (UsedWidth > Width) UsedWidth = Width;
  if (UsedHeight > Height) UsedHeight = Height;

  // For a 640 x 480 area with 640 x 360 used, w is 0 and h is 60. The even sizes asserted above
  // make both halvings exact.
  const std::uint32_t w = (Width - UsedWidth) / 2;
  const std::uint32_t h = (Height - UsedHeight) / 2;
  LastViewPort = D3DVIEWPORT8{X + w, Y + h, UsedWidth, UsedHeight, 0.0f, 1.0f};
  ASSERT(LastViewPort.Height != 478);
  FullViewPortHeight = Height;
  FullViewPortWidth = Width;
  setDeviceViewport(LastViewPort);

  ViewportInfo& info = CurrentViewportInfo;
  info.X = X;
  info.Y = Y;
  info.Width = Width;
  info.Height = Height;
  info.WindowboxSize = w;
  info.LetterboxSize = h;
  info.InnerX = X + w;
  info.InnerY = Y + h;
  info.InnerWidth = Width - 2 * w;
  info.InnerHeight = Height - 2 * h;
  // The margins come from the whole display mode and not from this area, so split-screen parts
  // share them.
  const std::uint32_t modeWidth = CurrentMode ? CurrentMode->Width : ScreenWidth;
  const std::uint32_t modeHeight = CurrentMode ? CurrentMode->Height : ScreenHeight;
  info.SafeAreaX = safeMargin(modeWidth);
  info.SafeAreaY = safeMargin(modeHeight);
  info.DisplayOption = DisplayOption;
  ASSERT(!(CurrentViewportInfo.WindowboxSize != 0 && CurrentViewportInfo.LetterboxSize != 0));
}

// Reduces the height alone and leaves CurrentViewportInfo as the last SetViewport made it.
void D3DCore::SetLetterboxViewport(std::uint32_t X, std::uint32_t Y, std::uint32_t Width, std::uint32_t Height,
                                   std::uint32_t UsedHeight) {
  if (UsedHeight > Height) UsedHeight = Height;
  LastViewPort = D3DVIEWPORT8{X, Y + (Height - UsedHeight) / 2, Width, UsedHeight, 0.0f, 1.0f};
  ASSERT(LastViewPort.Height != 478);
  FullViewPortHeight = Height;
  FullViewPortWidth = Width;
  setDeviceViewport(LastViewPort);
}

void D3DCore::SetFullViewport(bool useBorder) {
  if (viewportDevice() == nullptr) return;
  const D3DVIEWPORT8 whole{0, 0, GetScreenWidth(), GetScreenHeight(), 0.0f, 1.0f};
  // Clear is limited to the current viewport, so that must cover the screen first. LastViewPort is
  // not changed.
  setDeviceViewport(whole);
  DWORD flags = D3DCLEAR_TARGET;
  ClearDepthFlags(&flags);
  const HRESULT Err = viewportDevice()->Clear(0, nullptr, flags, useBorder ? BorderColour : ClearColour, 1.0f, 0);
  ASSERT(Err == D3D_OK);
}

void D3DCore::ClearViewportBorders(D3DVIEWPORT8 vp) {
  if (viewportDevice() == nullptr) return;
  const bool heightDiffers = vp.Height != FullViewPortHeight;
  const bool widthDiffers = vp.Width != FullViewPortWidth;
  if (heightDiffers && widthDiffers)
    assertFailed("!(LastViewPort.Height != FullViewPortHeight && LastViewPort.Width != FullViewPortWidth)", __FILE__,
                 __LINE__);
  if (!heightDiffers && !widthDiffers) return;

  DWORD flags = D3DCLEAR_TARGET;
  ClearDepthFlags(&flags);
  auto clearBar = [&](DWORD x, DWORD y, DWORD width, DWORD height) {
    const D3DVIEWPORT8 bar{x, y, width, height, 0.0f, 1.0f};
    setDeviceViewport(bar);
    const HRESULT Err = viewportDevice()->Clear(0, nullptr, flags, BorderColour, 1.0f, 0);
    ASSERT(Err == D3D_OK);
  };

  // Bars exist only around a viewport smaller than its area and inside it.
  if (heightDiffers) {
    ASSERT((FullViewPortHeight & 1) == 0);
    ASSERT((LastViewPort.Height & 1) == 0);
    if (vp.Height < FullViewPortHeight) {
      // Both bars have the same height: with the viewport at Y 60, 360 high in a 480 area, b is 60
      // and the bars start at Y 0 and Y 420. Testing vp.Y >= b keeps the unsigned subtraction from
      // wrapping.
      const DWORD b = (FullViewPortHeight - vp.Height) / 2;
      if (b > 0 && vp.Y >= b) clearBar(vp.X, vp.Y - b, vp.Width, b);
      if (b > 0) clearBar(vp.X, vp.Y + vp.Height, vp.Width, b);
    }
  } else {
    ASSERT((FullViewPortWidth & 1) == 0);
    ASSERT((LastViewPort.Width & 1) == 0);
    if (vp.Width < FullViewPortWidth) {
      const DWORD b = (FullViewPortWidth - vp.Width) / 2;
      if (b > 0 && vp.X >= b) clearBar(vp.X - b, vp.Y, b, vp.Height);
      if (b > 0) clearBar(vp.X + vp.Width, vp.Y, b, vp.Height);
    }
  }
  // clearBar leaves the device on the last bar, so the viewport to draw in has to be set again.
  setDeviceViewport(vp);
}
