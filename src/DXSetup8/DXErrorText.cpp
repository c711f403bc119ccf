/*
 * Turns an error code into text, from kOwnTexts when the code is listed there and otherwise from
 * DXGetErrorString8.
 */
#include "DXSetup8/DXSetup.h"
#include "platform/d3dx8/DXErr8.h"
#include "utility/Strings.h"

namespace {
// Shared by all calls: the returned pointer shows the latest text, so a caller must copy it to
// keep it.
char s_errorText[256];

struct OwnText {
  std::uint32_t code;
  const char* text;
};
const OwnText kOwnTexts[] = {
    {0x8007000E, "EEK!! - Out of Memory"},
    {0xFEDC0001, "Can't run in palettised mode"},
    {0xFEDC0002, "No Direct3D Drivers found"},
    {0xFEDC0003, "No Direct3D Devices found"},
    {0xFEDC0004, "Material set to Always Fail"},
    {0xFEDC0005, "D3D not supported in current screen mode"},
    {0xFEDC0006, "Pixel-shader not supported"},
};
}  // namespace

const char* DXErrorText(HRESULT code) {
  const char* text = nullptr;
  for (const OwnText& own : kOwnTexts)
    if (own.code == static_cast<std::uint32_t>(code)) text = own.text;
  if (text == nullptr) text = DXGetErrorString8(code);
  boundedCopy(s_errorText, sizeof s_errorText, text);
  return s_errorText;
}
