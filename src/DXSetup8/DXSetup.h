#pragma once
// Device enumeration: loads Direct3D 8, asks it what the adapters and devices can do,
// keeps what the game can use and holds it as a tree of lists (adapters, devices,
// modes, mode types with their refresh rates, depth buffers and texture formats).
#include "platform/d3d8/D3D8.h"
#include "platform/win32/Win32Module.h"
#include "utility/ListMngr.h"

#include <cstdint>

// The two Direct3D interfaces of the program.
struct DXInterfaceRecord {
  IDirect3D8* ID3D = nullptr;
  IDirect3DDevice8* ID3DDevice = nullptr;
};
extern DXInterfaceRecord DXInterface;

struct RefreshRate {
  std::uint32_t Rate = 0;  // Hz; 0 is the adapter default
  RefreshRate* Prev = nullptr;
  RefreshRate* Next = nullptr;
};

struct ZBuffer {
  std::uint32_t DepthBits = 0;
  std::uint32_t StencilBits = 0;
  std::uint32_t TotalBits = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  ZBuffer* Prev = nullptr;
  ZBuffer* Next = nullptr;
};

struct TextureFormat {
  std::uint32_t ABits = 0, RBits = 0, GBits = 0, BBits = 0;
  std::uint32_t AShift = 0, RShift = 0, GShift = 0, BShift = 0;
  std::uint32_t BitsPerPixel = 0;
  std::uint8_t Special = 0;  // FourCC, luminance, bump, YUV and A8P8 formats: no channel layout
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  TextureFormat* Prev = nullptr;
  TextureFormat* Next = nullptr;
};

struct ModeType {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  std::uint32_t Depth = 0;  // colour depth, 16 or 32
  ListMngr<RefreshRate> RefreshRates;
  ListMngr<ZBuffer> ZBuffers;
  ListMngr<TextureFormat> TextureFormats;
  std::uint8_t MultiSampleOK[17] = {};
  ModeType* Prev = nullptr;
  ModeType* Next = nullptr;
};

struct Mode {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  ListMngr<ModeType> ModeTypes;
  Mode* Prev = nullptr;
  Mode* Next = nullptr;
};

// NotSupported bits.
constexpr std::uint32_t NOTSUPPORTED_TEXTURES = 0x01;
constexpr std::uint32_t NOTSUPPORTED_FORMATS = 0x02;  // texture formats or 640 x 480
constexpr std::uint32_t NOTSUPPORTED_BLENDOP = 0x08;
constexpr std::uint32_t NOTSUPPORTED_TEXTURESIZE = 0x20;
constexpr std::uint32_t NOTSUPPORTED_STREAMS = 0x40;

struct Device {
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  ListMngr<Mode> Modes;
  std::uint8_t IsHAL = 0;
  std::uint8_t SquareOnly = 0, Pow2 = 0, Perspective = 0, TextureAlpha = 0;
  std::uint8_t SeparateTextureMemories = 0;
  std::uint32_t MaxTextureBlendStages = 0;
  std::uint8_t WBuffer = 0;
  std::uint8_t WFog = 0;
  std::uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
  std::int32_t MaxActiveLights = -1;
  std::uint32_t Stages = 0;
  std::uint8_t HWTnL = 0;
  std::uint8_t IsREF = 0;
  std::uint8_t FogVertex = 0;
  std::uint8_t FogTable = 0;
  std::uint32_t NotSupported = 0;
  std::uint32_t VertexShaderVersion = 0;
  std::uint32_t MaxVertexShaderConst = 0;
  std::uint32_t PixelShaderVersion = 0;
  float MaxPixelShaderValue = 0.0f;
  std::uint8_t PixelShaders = 0;
  std::uint8_t VertexShaders = 0;
  std::uint8_t CanDoWindowed = 0;
  ModeType DesktopMode;
  std::uint32_t DesktopWidth = 0, DesktopHeight = 0;
  Device* Prev = nullptr;
  Device* Next = nullptr;
};

struct Adapter {
  std::uint32_t AdapterOrdinal = 0;
  GUID DeviceIdentifier{};
  char* Description = nullptr;  // heap copies of the identifier's strings
  char* Driver = nullptr;
  std::uint8_t HasHWTnLDevice = 0;
  ListMngr<Device> Devices;
  Adapter* Prev = nullptr;
  Adapter* Next = nullptr;
  ~Adapter();
};

struct EnumFilter {
  std::uint32_t MinWidth = 0, MinHeight = 0;
  std::uint32_t MaxWidth = 0xFFFFFFFF, MaxHeight = 0xFFFFFFFF;
  std::uint32_t MinRefresh = 0, MaxRefresh = 0xFFFFFFFF;
  // flag byte 1 (default 0x7B)
  std::uint8_t Allow16BitMode : 1 = 1;
  std::uint8_t Allow32BitMode : 1 = 1;
  std::uint8_t AllowRefreshRates : 1 = 0;
  std::uint8_t AllowPrimary : 1 = 1;
  std::uint8_t AllowSecondary : 1 = 1;
  std::uint8_t AllowHWDeviceOnPrimary : 1 = 1;
  std::uint8_t AllowHWDeviceOnSecondary : 1 = 1;
  std::uint8_t AllowSWDeviceOnPrimary : 1 = 0;
  // flag byte 2 (default 0xE8)
  std::uint8_t AllowSWDeviceOnSecondary : 1 = 0;
  std::uint8_t AllowRefDeviceOnPrimary : 1 = 0;
  std::uint8_t AllowRefDeviceOnSecondary : 1 = 0;
  std::uint8_t RequireZ : 1 = 1;
  std::uint8_t RequireStencil : 1 = 0;
  std::uint8_t AllowStencil : 1 = 1;
  std::uint8_t AllowZ : 1 = 1;
  std::uint8_t Allow4CC : 1 = 1;
  // flag byte 3 (default 0 in bits 0-6)
  std::uint8_t AllowA8 : 1 = 0;
  std::uint8_t AllowL8 : 1 = 0;
  std::uint8_t AllowLuminanceAlpha : 1 = 0;
  std::uint8_t AllowBumpFormats : 1 = 0;
  std::uint8_t AllowYUV : 1 = 0;
  std::uint8_t AllowWBuffer : 1 = 0;
  std::uint8_t AllowPalettedAlpha : 1 = 0;
  std::uint8_t Spare : 1 = 0;
  std::uint32_t MinStencil = 0, MaxStencil = 8;
  std::uint32_t MinZ = 15, MaxZ = 32;
};

// The filter the game start-up sets before enumeration.
EnumFilter gameEnumFilter();

class DXSetup {
 public:
  DXSetup();
  ~DXSetup();
  DXSetup(const DXSetup&) = delete;
  DXSetup& operator=(const DXSetup&) = delete;

  bool LoadD3D();
  void Init();
  void SetEnumFilter(const ::EnumFilter& filter);
  bool Enumerate();
  void RefreshDesktopMode(Adapter* adapter, Device* device);
  void Shutdown();

  static bool IsRenderFormat(D3DFORMAT format);
  static bool IsZBufferFormat(D3DFORMAT format);
  static std::uint32_t ModeDepth(D3DFORMAT format);
  static std::uint32_t DepthBits(D3DFORMAT format);
  static std::uint32_t StencilBits(D3DFORMAT format);
  static std::uint32_t TotalBits(D3DFORMAT format);
  static D3DFORMAT TextureFormatFromNumber(std::uint32_t number, bool none);

  ::EnumFilter EnumFilter;
  ListMngr<Adapter> Adapters;
  using CreateFunction = IDirect3D8* (*)(UINT);
  CreateFunction Create = nullptr;
  std::uint8_t Initialised = 0;
  std::uint8_t DDrawLoaded = 0;
  HMODULE DirectDraw = nullptr;  // the loaded d3d8.dll
  std::int32_t Total4CC = 0;
  std::uint32_t* FourCC = nullptr;

 private:
  void Read4CC(const char* fileName);
  void EnumerateDevice(Adapter* Adp, D3DDEVTYPE DeviceType);
  void AddMode(std::uint32_t ordinal, Device* p, const D3DDISPLAYMODE& mode);
  void BuildZBuffers(std::uint32_t ordinal, D3DDEVTYPE type, D3DFORMAT modeFormat, ListMngr<ZBuffer>& list);
  void BuildTextureFormats(std::uint32_t ordinal, D3DDEVTYPE type, D3DFORMAT displayFormat,
                           ListMngr<TextureFormat>& list);
  bool ModeFilter(const D3DDISPLAYMODE& mode);
  bool ZFilter(D3DFORMAT format);
  void Prune();
};

extern class DXSetup DXSetup;

// Text of a result code: the program's own codes and out-of-memory have fixed texts,
// the others their DirectX names. The text lives in a static buffer.
const char* DXErrorText(HRESULT code);
