/*
 * Finds out which adapters, devices, display modes and formats the game can use. LoadD3D and Init
 * must come before Enumerate, which reads the FourCC codes, builds a tree under Adapters (adapter,
 * device, mode, mode type, then depth buffers, texture formats and refresh rates) and has Prune
 * cut away what is unusable. EnumerateDevice does the work for one device, with EnumFilter
 * deciding what is tried, and shortfalls go into NotSupported for Prune to act on. Shutdown
 * empties the tree and gives back the interface and the library, after which LoadD3D may start
 * again. The interface is shared through the global DXInterface.
 */
#include "DXSetup8/DXSetup.h"
#include "DXSetup8/FourCCFile.h"

#include "DXSetup8/TextLines.h"
#include "platform/crt/Crt.h"
#include "platform/d3d8/D3D8Module.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

DXInterfaceRecord DXInterface;
// The object takes the name of its class, so the type has to be written as class DXSetup from here
// on.
class DXSetup DXSetup;

namespace {

const D3DFORMAT kZFormats[] = {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D15S1};

// Widths of the alpha, red, green and blue channels in bits, then their shifts, then the bits per
// pixel. R5G6B5 has red at bit 11, green at bit 5 and blue at bit 0.
struct Layout {
  D3DFORMAT format;
  std::uint32_t a, r, g, b, as, rs, gs, bs, bpp;
};

// The channel layouts that the plain texture formats' names state.
const Layout kLayouts[] = {
    {D3DFMT_R8G8B8, 0, 8, 8, 8, 0, 16, 8, 0, 24},    {D3DFMT_A8R8G8B8, 8, 8, 8, 8, 24, 16, 8, 0, 32},
    {D3DFMT_X8R8G8B8, 0, 8, 8, 8, 0, 16, 8, 0, 32},  {D3DFMT_R5G6B5, 0, 5, 6, 5, 0, 11, 5, 0, 16},
    {D3DFMT_X1R5G5B5, 0, 5, 5, 5, 0, 10, 5, 0, 16},  {D3DFMT_A1R5G5B5, 1, 5, 5, 5, 15, 10, 5, 0, 16},
    {D3DFMT_A4R4G4B4, 4, 4, 4, 4, 12, 8, 4, 0, 16},  {D3DFMT_R3G3B2, 0, 3, 3, 2, 0, 5, 2, 0, 8},
    {D3DFMT_A8R3G3B2, 8, 3, 3, 2, 8, 5, 2, 0, 16},   {D3DFMT_X4R4G4B4, 0, 4, 4, 4, 0, 8, 4, 0, 16},
    {D3DFMT_A8, 8, 0, 0, 0, 0, 0, 0, 0, 8},          {D3DFMT_P8, 0, 0, 0, 0, 0, 0, 0, 0, 8},
};

// Largest power of two not above v: 1500 gives 1024, and 0 gives 1. The test for 0 ends the loop
// at 2^31, where doubling wraps to 0 and would otherwise go on for ever.
std::uint32_t roundDownPow2(std::uint32_t v) {
  std::uint32_t p = 1;
  while (p * 2 <= v && p * 2 != 0) p *= 2;
  return p;
}

}  // namespace

Adapter::~Adapter() {
  delete[] Description;
  delete[] Driver;
}

// Hardware devices on the primary adapter alone, in 16 or 32 bits, from 640 x 480 up to 4000 x
// 4000, with a depth buffer required. Fields not set here keep the defaults of EnumFilter.
EnumFilter gameEnumFilter() {
  ::EnumFilter f;
  f.MinWidth = 640;
  f.MinHeight = 480;
  f.MaxWidth = 4000;
  f.MaxHeight = 4000;
  f.Allow16BitMode = 1;
  f.Allow32BitMode = 1;
  f.AllowPrimary = 1;
  f.AllowSecondary = 1;
  f.AllowHWDeviceOnPrimary = 1;
  f.AllowHWDeviceOnSecondary = 0;
  f.AllowSWDeviceOnPrimary = 0;
  f.AllowSWDeviceOnSecondary = 0;
  f.AllowRefDeviceOnPrimary = 0;
  f.AllowRefDeviceOnSecondary = 0;
  f.RequireZ = 1;
  f.AllowZ = 1;
  f.AllowStencil = 1;
  f.Allow4CC = 1;
  return f;
}

DXSetup::DXSetup() {
  // Direct3D is built into this program; its module must be in the table before
  // LoadD3D looks for it.
  registerD3D8Module();
}

DXSetup::~DXSetup() {
  Adapters.DeleteAll();
  delete[] FourCC;
}

// ---- loading ----

bool DXSetup::LoadD3D() {
  ASSERT(!DDrawLoaded);
  DirectDraw = LoadLibraryA("d3d8.dll");
  if (DirectDraw == nullptr) {
    writeLogEntry("DirectX not found. This game requires DirectX 8.0 or later");
    return false;
  }
  Create = reinterpret_cast<CreateFunction>(GetProcAddress(DirectDraw, "Direct3DCreate8"));
  // A library without the entry point is as unusable as one that makes no interface.
  DXInterface.ID3D = Create ? Create(D3D_SDK_VERSION) : nullptr;
  if (DXInterface.ID3D == nullptr) {
    writeLogEntry("Unsupported DirectX version found. Please upgrade to DirectX 8.0 or later");
    FreeLibrary(DirectDraw);
    DirectDraw = nullptr;
    return false;
  }
  DDrawLoaded = 1;
  return true;
}

void DXSetup::Init() {
  ASSERT(DDrawLoaded);
  ASSERT(!Initialised);
  Initialised = 1;
}

void DXSetup::SetEnumFilter(const ::EnumFilter& filter) { EnumFilter = filter; }

void DXSetup::Shutdown() {
  ASSERT(DDrawLoaded);
  ASSERT(Initialised);
  Adapters.DeleteAll();
  Initialised = 0;
  ASSERT(DXInterface.ID3D != NULL);
  // The interface must go before FreeLibrary, because its code belongs to that library.
  if (DXInterface.ID3D) DXInterface.ID3D->Release();
  DXInterface.ID3D = nullptr;
  ASSERT(DirectDraw != NULL);
  if (DirectDraw) FreeLibrary(DirectDraw);
  DirectDraw = nullptr;
  DDrawLoaded = 0;
  delete[] FourCC;
  // The pointer and Total4CC are reset together, since BuildTextureFormats loops up to Total4CC
  // without testing the pointer.
  FourCC = nullptr;
  Total4CC = 0;
}

// ---- format tables ----

bool DXSetup::IsRenderFormat(D3DFORMAT format) {
  return format == D3DFMT_X1R5G5B5 || format == D3DFMT_R5G6B5 || format == D3DFMT_X8R8G8B8 ||
         format == D3DFMT_A8R8G8B8;
}

bool DXSetup::IsZBufferFormat(D3DFORMAT format) {
  for (D3DFORMAT z : kZFormats)
    if (z == format) return true;
  return false;
}

std::uint32_t DXSetup::ModeDepth(D3DFORMAT Format) {
  ASSERT(IsRenderFormat(Format));
  const std::uint32_t ModeDepth = (Format == D3DFMT_X1R5G5B5 || Format == D3DFMT_R5G6B5) ? 16 : 32;
  ASSERT(ModeDepth == 16 || ModeDepth == 32);
  return ModeDepth;
}

// Counts depth bits alone, while StencilBits and TotalBits give the rest: D24S8 is 24, 8 and 32;
// D24X8 is 24, 0 and 32, its unused bits showing up in the total. A format that is not a depth
// format asserts and gives 0 in all three.
std::uint32_t DXSetup::DepthBits(D3DFORMAT Format) {
  switch (Format) {
    case D3DFMT_D32: return 32;
    case D3DFMT_D24X4S4:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: return 24;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D16: return 16;
    default: ASSERT(IsZBufferFormat(Format)); return 0;
  }
}

std::uint32_t DXSetup::StencilBits(D3DFORMAT Format) {
  switch (Format) {
    case D3DFMT_D32:
    case D3DFMT_D24X8:
    case D3DFMT_D16: return 0;
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: return 8;
    default: ASSERT(IsZBufferFormat(Format)); return 0;
  }
}

std::uint32_t DXSetup::TotalBits(D3DFORMAT Format) {
  switch (Format) {
    case D3DFMT_D32:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: return 32;
    case D3DFMT_D15S1:
    case D3DFMT_D16: return 16;
    default: ASSERT(IsZBufferFormat(Format)); return 0;
  }
}

// The digits are the channel widths, with alpha in front when there are four channels: 565 is
// R5G6B5 and 1555 is A1R5G5B5. Other numbers are taken as D3DFORMAT values unchanged, which lets
// FourCC codes through.
D3DFORMAT DXSetup::TextureFormatFromNumber(std::uint32_t number, bool none) {
  if (none) return D3DFMT_UNKNOWN;
  switch (number) {
    case 888: return D3DFMT_R8G8B8;
    case 332: return D3DFMT_R3G3B2;
    case 444: return D3DFMT_X4R4G4B4;
    case 555: return D3DFMT_X1R5G5B5;
    case 565: return D3DFMT_R5G6B5;
    case 8332: return D3DFMT_A8R3G3B2;
    case 1555: return D3DFMT_A1R5G5B5;
    case 4444: return D3DFMT_A4R4G4B4;
    case 8888: return D3DFMT_A8R8G8B8;
    default: return static_cast<D3DFORMAT>(number);
  }
}

// ---- "data\4CC.txt" ----

namespace {

std::string g_fourCCFault;

// The count line as atoi reads it: optional sign, then a digit (the rest of the token is ignored).
bool isDecimalCount(const std::string& token) {
  // "-" alone has no digit and is refused, while "12x" passes, since atoi stops at the x.
  const std::size_t first = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  return first < token.size() && std::isdigit(static_cast<unsigned char>(token[first]));
}

}  // namespace

const char* fourCCFileFault() { return g_fourCCFault.c_str(); }

// Replaces the FourCC table by the codes in the file. A fault is reported and kept in
// g_fourCCFault, but reading goes on with what is there, so that Total4CC ends as the number of
// codes held.
void DXSetup::Read4CC(const char* fileName) {
  g_fourCCFault.clear();
  delete[] FourCC;
  FourCC = nullptr;
  Total4CC = -1;  // no count line seen yet
  std::int32_t Next4CC = 0;
  std::vector<std::string> lines;
  const bool FileOK = readTextLines(fileName, lines);
  ASSERTMSG(FileOK, "Failed to load data\\4cc.txt");
  // The data lines: the first is the count, each further one holds one code.
  std::vector<std::string> data;
  for (const std::string& line : lines) {
    const std::vector<std::string> tokens = splitTokens(line);
    // Blank lines and comments are dropped, and of the others just the first token counts, so text
    // after a code is ignored.
    if (tokens.empty() || tokens[0][0] == ';' || tokens[0].compare(0, 2, "//") == 0) continue;
    data.push_back(tokens[0]);
  }
  // Without its codes every compressed format looks missing on the card: say that the file
  // is at fault first, so that the capability reports that follow are read for what they are.
  if (FileOK) {
    const char* fault = nullptr;
    if (data.empty()) fault = "no count line";
    else if (!isDecimalCount(data[0])) fault = "the count line is not a number";
    else if (crt::atoi(data[0].c_str()) < 0) fault = "a negative count";
    else if (static_cast<std::size_t>(crt::atoi(data[0].c_str())) > data.size() - 1) fault = "fewer codes than its count";
    if (fault) {
      assertFailedMsg(concatStrings("Unreadable <", fileName, ">: ", fault), "4CC file readable", __FILE__, __LINE__);
      g_fourCCFault = std::string(fileName) + " is unreadable (" + fault + ")";
    }
  } else {
    g_fourCCFault = std::string(fileName) + " cannot be read";
  }
  for (const std::string& token : data) {
    // Total4CC is below 0 for the first data line alone, which is therefore read as the count; the
    // lines after it are codes.
    if (Total4CC < 0) {
      Total4CC = crt::atoi(token.c_str());
      ASSERT(Total4CC >= 0);
      if (Total4CC < 0) {
        // A negative count is refused: no table, and no codes are read.
        Total4CC = 0;
        break;
      }
      // The table holds no more than the file has codes for: a count beyond them gets
      // the end-of-reading report below instead of a table of that size.
      const std::size_t codes = data.size() - 1;
      const std::size_t size = std::min(static_cast<std::size_t>(Total4CC), codes);
      FourCC = new std::uint32_t[size > 0 ? size : 1];
      continue;
    }
    ASSERT(Next4CC < Total4CC);
    // Codes beyond the count are ignored, which also keeps the writes inside the table.
    if (Next4CC >= Total4CC) break;
    // The first four bytes, little-endian; a shorter token is padded with zeros.
    std::uint32_t code = 0;
    // "DXT1" gives 0x31545844: D is the lowest byte and 1 the highest, the same value as
    // D3DFMT_DXT1.
    for (std::size_t i = 0; i < 4 && i < token.size(); ++i)
      code |= static_cast<std::uint32_t>(static_cast<unsigned char>(token[i])) << (8 * i);
    FourCC[Next4CC++] = code;
  }
  ASSERT(Next4CC == Total4CC);
  // Total4CC becomes the number really stored: a count of 5 with 4 codes leaves 4, and an empty
  // file turns the -1 into 0.
  Total4CC = Next4CC;
}

// ---- enumeration ----

bool DXSetup::ModeFilter(const D3DDISPLAYMODE& mode) {
  const D3DFORMAT Format = mode.Format;
  ASSERT(IsRenderFormat(Format));
  if (!IsRenderFormat(Format)) return false;
  const std::uint32_t depth = ModeDepth(Format);
  if (depth == 16 && !EnumFilter.Allow16BitMode) return false;
  if (depth == 32 && !EnumFilter.Allow32BitMode) return false;
  if (mode.Width < EnumFilter.MinWidth || mode.Width > EnumFilter.MaxWidth) return false;
  if (mode.Height < EnumFilter.MinHeight || mode.Height > EnumFilter.MaxHeight) return false;
  // Rate 0 stands for the adapter's default and passes whatever the rate limits are;
  // EnumerateDevice sets it when refresh rates are not allowed.
  if (mode.RefreshRate == 0) return true;
  return EnumFilter.AllowRefreshRates && mode.RefreshRate >= EnumFilter.MinRefresh &&
         mode.RefreshRate <= EnumFilter.MaxRefresh;
}

bool DXSetup::ZFilter(D3DFORMAT format) {
  if (!EnumFilter.AllowZ) return false;
  const std::uint32_t stencil = StencilBits(format), depth = DepthBits(format);
  if (stencil > 0 && !EnumFilter.AllowStencil) return false;
  if (depth < EnumFilter.MinZ || depth > EnumFilter.MaxZ) return false;
  // The stencil range also applies to formats without stencil: a MinStencil of 1 would refuse D16.
  if (EnumFilter.AllowStencil && (stencil < EnumFilter.MinStencil || stencil > EnumFilter.MaxStencil)) return false;
  return true;
}

void DXSetup::BuildZBuffers(std::uint32_t ordinal, D3DDEVTYPE type, D3DFORMAT modeFormat, ListMngr<ZBuffer>& list) {
  IDirect3D8* d3d = DXInterface.ID3D;
  for (D3DFORMAT z : kZFormats) {
    if (!ZFilter(z)) continue;
    // Two questions are needed: whether the depth format exists at all in this mode, and below,
    // whether it works together with a render target of the mode's format.
    if (d3d->CheckDeviceFormat(ordinal, type, modeFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, z) != D3D_OK)
      continue;
    if (d3d->CheckDepthStencilMatch(ordinal, type, modeFormat, modeFormat, z) != D3D_OK) continue;
    ZBuffer* record = list.Append(new ZBuffer);
    record->DepthBits = DepthBits(z);
    record->StencilBits = StencilBits(z);
    record->TotalBits = TotalBits(z);
    record->Format = z;
  }
}

// Appends the formats the device accepts as textures in this display format, in the order of the
// candidates. Compressed formats come in through the FourCC table alone, so Read4CC must have run
// first.
void DXSetup::BuildTextureFormats(std::uint32_t ordinal, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  ListMngr<TextureFormat>& list) {
  std::vector<D3DFORMAT> candidates = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                       D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,
                                       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_P8};
  if (EnumFilter.Allow4CC)
    for (std::int32_t i = 0; i < Total4CC; ++i) candidates.push_back(static_cast<D3DFORMAT>(FourCC[i]));
  if (EnumFilter.AllowA8) candidates.push_back(D3DFMT_A8);
  if (EnumFilter.AllowL8) candidates.push_back(D3DFMT_L8);
  if (EnumFilter.AllowLuminanceAlpha) candidates.insert(candidates.end(), {D3DFMT_A8L8, D3DFMT_A4L4});
  if (EnumFilter.AllowYUV) candidates.insert(candidates.end(), {D3DFMT_UYVY, D3DFMT_YUY2});
  if (EnumFilter.AllowPalettedAlpha) candidates.insert(candidates.end(), {D3DFMT_A8P8, D3DFMT_P8});
  if (EnumFilter.AllowBumpFormats)
    candidates.insert(candidates.end(), {D3DFMT_V8U8, D3DFMT_L6V5U5, D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8,
                                         D3DFMT_V16U16, D3DFMT_W11V11U10});

  bool haveA8R8G8B8 = false;
  for (D3DFORMAT f : candidates) {
    if (DXInterface.ID3D->CheckDeviceFormat(ordinal, type, displayFormat, 0, D3DRTYPE_TEXTURE, f) != D3D_OK)
      continue;
    TextureFormat* Tex = list.Append(new TextureFormat);
    Tex->Format = f;
    ASSERT(Tex->Format != D3DFMT_UNKNOWN);
    // Special stays 1 for formats without an entry in kLayouts, such as compressed ones; the
    // channel widths and shifts are then not filled in.
    Tex->Special = 1;
    for (const Layout& l : kLayouts) {
      if (l.format != f) continue;
      Tex->ABits = l.a, Tex->RBits = l.r, Tex->GBits = l.g, Tex->BBits = l.b;
      Tex->AShift = l.as, Tex->RShift = l.rs, Tex->GShift = l.gs, Tex->BShift = l.bs;
      Tex->BitsPerPixel = l.bpp;
      Tex->Special = 0;
    }
    if (f == D3DFMT_A8R8G8B8) haveA8R8G8B8 = true;
  }
  // A device without A8R8G8B8 loses its special formats as well. Remove gives the next record to
  // look at, so the loop must not read t->Next after removing.
  if (!haveA8R8G8B8) {
    for (TextureFormat* t = list.Head; t;) t = t->Special ? list.Remove(t) : t->Next;
  }
}

// Files the mode under its size, then its format, then its refresh rate, and makes what is missing
// at each step. 640 x 480 in R5G6B5 at 60 and at 75 becomes one Mode with one ModeType and two
// rates.
void DXSetup::AddMode(std::uint32_t ordinal, Device* p, const D3DDISPLAYMODE& mode) {
  Mode* m = p->Modes.Head;
  while (m && !(m->Width == mode.Width && m->Height == mode.Height)) m = m->Next;
  if (m == nullptr) {
    // Sorted by width, then height.
    Mode* before = p->Modes.Head;
    // Stops at the first larger mode, or at null when there is none, which puts the new one last:
    // 800 x 600 goes in after 640 x 480 and before 1024 x 768.
    while (before && !(before->Width > mode.Width || (before->Width == mode.Width && before->Height > mode.Height)))
      before = before->Next;
    m = p->Modes.InsertBefore(new Mode, before);
    m->Width = mode.Width;
    m->Height = mode.Height;
  }
  ModeType* t = m->ModeTypes.Head;
  while (t && t->Format != mode.Format) t = t->Next;
  if (t == nullptr) {
    t = m->ModeTypes.Append(new ModeType);
    t->Format = mode.Format;
    t->Depth = ModeDepth(mode.Format);
    // 0 means no multisampling, which needs no question; 1 is not a sample count Direct3D 8 has,
    // so the questions start at 2. FALSE asks about full-screen use.
    t->MultiSampleOK[0] = 1;
    t->MultiSampleOK[1] = 0;
    for (int i = 2; i <= 16; ++i)
      t->MultiSampleOK[i] =
          DXInterface.ID3D->CheckDeviceMultiSampleType(ordinal, p->DeviceType, mode.Format, FALSE,
                                                       static_cast<D3DMULTISAMPLE_TYPE>(i)) == D3D_OK;
  }
  // Ascending, without duplicates.
  RefreshRate* r = t->RefreshRates.Head;
  while (r && r->Rate < mode.RefreshRate) r = r->Next;
  if (r && r->Rate == mode.RefreshRate) return;
  t->RefreshRates.InsertBefore(new RefreshRate, r)->Rate = mode.RefreshRate;
}

namespace {

// What the game cannot do without: each shortfall is reported and marks the device.
void markMissingCaps(const D3DCAPS8& DeviceCaps, Device* p) {
  // The bits set in NotSupported do not stop the enumeration; Prune removes the device because of
  // them later.
  if (DeviceCaps.MaxSimultaneousTextures < 2) {
    p->NotSupported |= NOTSUPPORTED_TEXTURES;
    ASSERTMSG(false, concatStrings("Not Supported: Card only supports ",
                                   intToString(static_cast<std::int32_t>(DeviceCaps.MaxSimultaneousTextures)),
                                   " textures"));
  }
  if (!(DeviceCaps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP)) {
    p->NotSupported |= NOTSUPPORTED_BLENDOP;
    ASSERTMSG(false, "Not Supported: Card doesn't support blendop");
  }
  // Tested on the card's own limits, before copyDeviceCaps rounds them. Width and height share one
  // bit.
  if (DeviceCaps.MaxTextureWidth < 2048) {
    p->NotSupported |= NOTSUPPORTED_TEXTURESIZE;
    ASSERTMSG(false, concatStrings("Not Supported: Card only supports ",
                                   intToString(static_cast<std::int32_t>(DeviceCaps.MaxTextureWidth)),
                                   " texture width"));
  }
  if (DeviceCaps.MaxTextureHeight < 2048) {
    p->NotSupported |= NOTSUPPORTED_TEXTURESIZE;
    ASSERTMSG(false, concatStrings("Not Supported: Card only supports ",
                                   intToString(static_cast<std::int32_t>(DeviceCaps.MaxTextureHeight)),
                                   " texture height"));
  }
  if (DeviceCaps.MaxStreams < 3) {
    p->NotSupported |= NOTSUPPORTED_STREAMS;
    ASSERTMSG(false, concatStrings("Not Supported: Card only supports ",
                                   intToString(static_cast<std::int32_t>(DeviceCaps.MaxStreams)), " streams"));
  }
}

void copyDeviceCaps(const D3DCAPS8& DeviceCaps, bool allowWBuffer, Adapter* Adp, Device* p) {
  p->IsREF = p->DeviceType == D3DDEVTYPE_REF;
  p->IsHAL = p->DeviceType == D3DDEVTYPE_HAL;
  p->WBuffer = allowWBuffer && (DeviceCaps.RasterCaps & D3DPRASTERCAPS_WBUFFER) ? 1 : 0;
  p->WFog = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_WFOG) ? 1 : 0;
  p->FogVertex = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX) ? 1 : 0;
  p->FogTable = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) ? 1 : 0;
  p->Stages = DeviceCaps.MaxSimultaneousTextures;
  p->MaxTextureBlendStages = DeviceCaps.MaxTextureBlendStages;
  // The low word holds major and minor version, so 0x101 is 1.1; the high word only marks the kind
  // of shader and would spoil the comparisons below.
  p->VertexShaderVersion = DeviceCaps.VertexShaderVersion & 0xFFFF;
  p->MaxVertexShaderConst = DeviceCaps.MaxVertexShaderConst;
  p->PixelShaderVersion = DeviceCaps.PixelShaderVersion & 0xFFFF;
  p->MaxPixelShaderValue = DeviceCaps.MaxPixelShaderValue;
  p->PixelShaders = p->PixelShaderVersion >= 0x100;
  p->VertexShaders = p->VertexShaderVersion >= 0x101;
  if (p->IsHAL)
    ASSERT(DeviceCaps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
  else
    ASSERT(!(DeviceCaps.DevCaps & D3DDEVCAPS_HWRASTERIZATION));
  if (p->IsHAL && (DeviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
    p->HWTnL = 1;
    Adp->HasHWTnLDevice = 1;
    p->MaxActiveLights = static_cast<std::int32_t>(DeviceCaps.MaxActiveLights);
  } else {
    p->HWTnL = 0;
    p->MaxActiveLights = -1;
  }
  p->SquareOnly = (DeviceCaps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  p->Pow2 = (DeviceCaps.TextureCaps & D3DPTEXTURECAPS_POW2) ? 1 : 0;
  p->Perspective = (DeviceCaps.TextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) ? 1 : 0;
  p->TextureAlpha = (DeviceCaps.TextureCaps & D3DPTEXTURECAPS_ALPHA) ? 1 : 0;
  p->SeparateTextureMemories = (DeviceCaps.DevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) ? 1 : 0;

  p->MaxTextureWidth = DeviceCaps.MaxTextureWidth;
  p->MaxTextureHeight = DeviceCaps.MaxTextureHeight;
  ASSERT(p->MaxTextureWidth >= 64);
  ASSERT(p->MaxTextureHeight >= 64);
  // One power of two for both directions, the largest that fits the smaller limit: 4096 x 2048
  // gives 2048 for both, so a square texture of that edge fits.
  const std::uint32_t edge = roundDownPow2(std::min(p->MaxTextureWidth, p->MaxTextureHeight));
  p->MaxTextureWidth = p->MaxTextureHeight = edge;
}

// The texture formats the game's data come in must all be there in 640 x 480.
void checkTextureFormatsAt640x480(Device* p) {
  Mode* m = p->Modes.Head;
  while (m && !(m->Width == 640 && m->Height == 480)) m = m->Next;
  ASSERTMSG(m != NULL, "Not Supported: Card doesn't support 640 x 480");
  if (m == nullptr) {
    p->NotSupported |= NOTSUPPORTED_FORMATS;
  } else {
    std::uint32_t OKType = 0;
    const struct {
      D3DFORMAT format;
      std::uint32_t bit;
    } wanted[] = {{D3DFMT_A8R8G8B8, 1}, {D3DFMT_R5G6B5, 2}, {D3DFMT_A1R5G5B5, 4}, {D3DFMT_A4R4G4B4, 8},
                  {D3DFMT_P8, 16},      {D3DFMT_DXT1, 32},  {D3DFMT_DXT3, 64},     {D3DFMT_DXT5, 128}};
    // Looks at the first ModeType of the size alone. There is one, since AddMode gives a new Mode
    // a ModeType and EnumerateDevice removes one just when another stays.
    for (TextureFormat* t = m->ModeTypes.Head->TextureFormats.Head; t; t = t->Next)
      for (const auto& w : wanted)
        if (t->Format == w.format) OKType |= w.bit;
    ASSERTMSG(OKType & 1, "Not Supported: Card doesn't support 8888");
    ASSERTMSG(OKType & 2, "Not Supported: Card doesn't support 565");
    ASSERTMSG(OKType & 4, "Not Supported: Card doesn't support 1555");
    ASSERTMSG(OKType & 8, "Not Supported: Card doesn't support 4444");
    ASSERTMSG(OKType & 32, "Not Supported: Card doesn't support DXT1");
    ASSERTMSG(OKType & 64, "Not Supported: Card doesn't support DXT3");
    ASSERTMSG(OKType & 128, "Not Supported: Card doesn't support DXT5");
    // All eight bits make 0xFF. A lack of P8 gives 0xEF, which marks the device too, though it has
    // no message of its own.
    if (OKType != 0xFF) p->NotSupported |= NOTSUPPORTED_FORMATS;
  }
}

}  // namespace

// Adds one Device to the adapter and fills it in an order that matters: capabilities, then modes
// through AddMode, then the depth buffers and texture formats of each mode type, and after them
// the 640 x 480 check, which reads those formats.
void DXSetup::EnumerateDevice(Adapter* Adp, D3DDEVTYPE DeviceType) {
  IDirect3D8* d3d = DXInterface.ID3D;
  const std::uint32_t ordinal = Adp->AdapterOrdinal;
  const UINT modeCount = d3d->GetAdapterModeCount(ordinal);
  D3DCAPS8 DeviceCaps{};
  if (modeCount == 0 || d3d->GetDeviceCaps(ordinal, DeviceType, &DeviceCaps) != D3D_OK) return;
  ASSERT(DeviceCaps.DeviceType == DeviceType);
  ASSERT_TEXT(DeviceCaps.AdapterOrdinal == Adp->AdapterOrdinal, "DeviceCaps.AdapterOrdinal == Adp->Adapter");
  if (DeviceCaps.MaxSimultaneousTextures == 0) return;
  Device* p = Adp->Devices.Append(new Device);
  p->DeviceType = DeviceType;

  markMissingCaps(DeviceCaps, p);
  copyDeviceCaps(DeviceCaps, EnumFilter.AllowWBuffer, Adp, p);

  for (UINT i = 0; i < modeCount; ++i) {
    D3DDISPLAYMODE mode{};
    if (d3d->EnumAdapterModes(ordinal, i, &mode) != D3D_OK) continue;
    // With the rate set to 0, modes that differ in rate alone fall together in AddMode: 60 and 75
    // Hz leave a single entry.
    if (!EnumFilter.AllowRefreshRates) mode.RefreshRate = 0;
    if (d3d->CheckDeviceFormat(ordinal, DeviceType, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                               mode.Format) != D3D_OK)
      continue;
    if (!ModeFilter(mode)) continue;
    AddMode(ordinal, p, mode);
  }

  for (Mode* m = p->Modes.Head; m; m = m->Next) {
    ASSERT(m->ModeTypes.Objects > 0);
    bool x8r8g8b8found = false, a8r8g8b8found = false;
    ModeType* a8r8g8b8 = nullptr;
    for (ModeType* t = m->ModeTypes.Head; t; t = t->Next) {
      BuildZBuffers(ordinal, DeviceType, t->Format, t->ZBuffers);
      BuildTextureFormats(ordinal, DeviceType, t->Format, t->TextureFormats);
      // Puts the default rate 0 in front where it is missing. The list is ascending, so testing
      // its head is enough.
      if (t->RefreshRates.Objects == 0 || t->RefreshRates.Head->Rate != 0)
        t->RefreshRates.InsertBefore(new RefreshRate, t->RefreshRates.Head)->Rate = 0;
      if (t->Format == D3DFMT_X8R8G8B8) {
        ASSERT(!x8r8g8b8found);
        x8r8g8b8found = true;
      } else if (t->Format == D3DFMT_A8R8G8B8) {
        ASSERT(!a8r8g8b8found);
        a8r8g8b8found = true;
        a8r8g8b8 = t;
      }
    }
    // Keeps X8R8G8B8 as the one 32-bit type when both exist. With one 16-bit type that leaves two,
    // the number Prune asks for.
    if (x8r8g8b8found && a8r8g8b8found) m->ModeTypes.Remove(a8r8g8b8);
  }

  checkTextureFormatsAt640x480(p);

  RefreshDesktopMode(Adp, p);
}

// Can be run again when the desktop has changed: the two lists are emptied first and the windowed
// fields are set on either path.
void DXSetup::RefreshDesktopMode(Adapter* adapter, Device* device) {
  IDirect3D8* d3d = DXInterface.ID3D;
  const std::uint32_t ordinal = adapter->AdapterOrdinal;
  ModeType& desk = device->DesktopMode;
  desk.ZBuffers.DeleteAll();
  desk.TextureFormats.DeleteAll();
  D3DCAPS8 caps{};
  D3DDISPLAYMODE mode{};
  const bool capsOK = d3d->GetDeviceCaps(ordinal, device->DeviceType, &caps) == D3D_OK;
  const bool modeOK = d3d->GetAdapterDisplayMode(ordinal, &mode) == D3D_OK;
  if (modeOK) {
    desk.Format = mode.Format;
    // The desktop may use a format that ModeDepth asserts on; its depth is then 0.
    desk.Depth = IsRenderFormat(mode.Format) ? ModeDepth(mode.Format) : 0;
  }
  if (capsOK && modeOK &&
      d3d->CheckDeviceFormat(ordinal, device->DeviceType, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                             mode.Format) == D3D_OK &&
      (caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
    device->CanDoWindowed = 1;
    device->DesktopWidth = mode.Width;
    device->DesktopHeight = mode.Height;
    BuildZBuffers(ordinal, device->DeviceType, mode.Format, desk.ZBuffers);
    // Windowed use needs a depth buffer too, so an empty list takes back what was just set.
    if (desk.ZBuffers.Objects == 0) {
      device->CanDoWindowed = 0;
      device->DesktopWidth = device->DesktopHeight = 0;
    }
    BuildTextureFormats(ordinal, device->DeviceType, mode.Format, desk.TextureFormats);
  } else {
    device->CanDoWindowed = 0;
    device->DesktopWidth = device->DesktopHeight = 0;
  }
}

// Works from the inside out: losing mode types can empty a mode, that can empty a device, and that
// an adapter. Remove returns the next record, which is why each loop steps in its body.
void DXSetup::Prune() {
  for (Adapter* a = Adapters.Head; a;) {
    for (Device* d = a->Devices.Head; d;) {
      if (d->NotSupported != 0 || d->Modes.Objects == 0 || !d->Perspective || !d->TextureAlpha) {
        d = a->Devices.Remove(d);
        continue;
      }
      for (Mode* m = d->Modes.Head; m;) {
        for (ModeType* t = m->ModeTypes.Head; t;) {
          // A type needs at least one rate and one texture format, and a depth buffer when
          // RequireZ is set.
          const bool drop = (EnumFilter.RequireZ && t->ZBuffers.Objects == 0) || t->RefreshRates.Objects == 0 ||
                            t->TextureFormats.Objects == 0;
          t = drop ? m->ModeTypes.Remove(t) : t->Next;
        }
        // A size stays only with exactly two mode types left; with one, or with three, it is
        // removed.
        m = m->ModeTypes.Objects == 2 ? m->Next : d->Modes.Remove(m);
      }
      d = d->Modes.Objects == 0 ? a->Devices.Remove(d) : d->Next;
    }
    a = a->Devices.Objects == 0 ? Adapters.Remove(a) : a->Next;
  }
}

// The first call builds the tree; later calls find Adapters filled and prune again without asking
// Direct3D. If nothing survived, or after Shutdown and a new start, the next call enumerates
// afresh.
bool DXSetup::Enumerate() {
  ASSERT(DDrawLoaded);
  ASSERT(Initialised);
  ASSERT(DXInterface.ID3D != NULL);
  if (DXInterface.ID3D == nullptr) return false;
  if (Adapters.Objects == 0) {
    ASSERT(EnumFilter.Allow16BitMode + EnumFilter.Allow32BitMode > 0);
    ASSERT(EnumFilter.AllowPrimary + EnumFilter.AllowSecondary > 0);
    ASSERT(EnumFilter.AllowHWDeviceOnPrimary + EnumFilter.AllowHWDeviceOnSecondary +
               EnumFilter.AllowSWDeviceOnPrimary + EnumFilter.AllowSWDeviceOnSecondary +
               EnumFilter.AllowRefDeviceOnPrimary + EnumFilter.AllowRefDeviceOnSecondary >
           0);
    ASSERT(!(EnumFilter.RequireStencil & !EnumFilter.RequireZ));
    ASSERT(!(EnumFilter.RequireZ && !EnumFilter.AllowZ));
    ASSERT(!(EnumFilter.RequireStencil && !EnumFilter.AllowStencil));
    ASSERT(!(EnumFilter.AllowStencil && !EnumFilter.AllowZ));
    ASSERT(!(EnumFilter.RequireStencil && !EnumFilter.RequireZ));
    ASSERT(!(EnumFilter.RequireStencil && (EnumFilter.MinStencil == 0)));
    ASSERT(EnumFilter.MinZ >= 15);
    ASSERT(EnumFilter.MaxZ <= 32);
    ASSERT(EnumFilter.MinZ <= EnumFilter.MaxZ);
    ASSERT(EnumFilter.MaxStencil <= 8);
    ASSERT(EnumFilter.MinStencil <= EnumFilter.MaxStencil);

    // Comes before the adapters, because BuildTextureFormats tries the codes on each device.
    Read4CC("data\\4CC.txt");

    IDirect3D8* d3d = DXInterface.ID3D;
    const UINT count = d3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < count; ++ordinal) {
      D3DADAPTER_IDENTIFIER8 id{};
      if (d3d->GetAdapterIdentifier(ordinal, 0, &id) != D3D_OK) continue;
      const bool primary = ordinal == 0;
      if (primary ? !EnumFilter.AllowPrimary : !EnumFilter.AllowSecondary) continue;
      Adapter* Adp = Adapters.Append(new Adapter);
      Adp->AdapterOrdinal = ordinal;
      Adp->DeviceIdentifier = id.DeviceIdentifier;
      // The ends are set by hand, so heapCopy cannot run past the arrays.
      id.Description[MAX_DEVICE_IDENTIFIER_STRING - 1] = '\0';
      id.Driver[MAX_DEVICE_IDENTIFIER_STRING - 1] = '\0';
      Adp->Description = heapCopy(id.Description);
      Adp->Driver = heapCopy(id.Driver);
      if (primary ? EnumFilter.AllowHWDeviceOnPrimary : EnumFilter.AllowHWDeviceOnSecondary)
        EnumerateDevice(Adp, D3DDEVTYPE_HAL);
      if (primary ? EnumFilter.AllowSWDeviceOnPrimary : EnumFilter.AllowSWDeviceOnSecondary)
        EnumerateDevice(Adp, D3DDEVTYPE_SW);
      if (primary ? EnumFilter.AllowRefDeviceOnPrimary : EnumFilter.AllowRefDeviceOnSecondary)
        EnumerateDevice(Adp, D3DDEVTYPE_REF);
    }
  }
  if (Adapters.Objects > 0) {
    Prune();
    if (Adapters.Objects > 0) return true;
  }
  writeLogEntry("No supported 3D card found");
  return false;
}
