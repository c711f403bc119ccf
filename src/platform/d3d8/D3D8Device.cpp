/*
 * Checks Direct3D 8 device calls against the rules and the adapter's caps, records what they set,
 * and hands clears, draws and presents to the back end. Setters write through `state_.change()` or
 * `changeTextures()`, whose counts travel with each draw; getters read the same state. A draw
 * passes checkDrawState and, for vertices in buffers, checkStreams, then sendDraw, which refreshes
 * the stream pointers and passes the state on. Bound resources are held by pairs of bind and
 * unbind. open has to succeed before use, since it sets the parameters and the default states.
 */
#include "platform/d3d8/D3D8Device.h"

#include "platform/d3d8/D3D8Formats.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace d3d8 {

namespace {

constexpr DWORD kShaderEndToken = 0x0000FFFF;
constexpr std::size_t kMaxShaderTokens = 65536;
constexpr std::size_t kMaxDeclarationTokens = 1024;

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Render states are DWORDs, so a float is stored as its bit pattern: 1.0f becomes 0x3F800000, not
// 1. memcpy does this without breaking the aliasing rules.
DWORD floatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Vertices (or indices) a primitive count reads; 0 for an unknown type.
std::uint64_t elementsFor(D3DPRIMITIVETYPE type, UINT primitives) {
  // Widened first, so that 3 * n cannot wrap: 0x60000000 triangles need 0x120000000 vertices.
  // Strips and fans still give 1 or 2 for a count of zero, so callers test for zero themselves.
  const std::uint64_t n = primitives;
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return 2 * n;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

bool validPrimitive(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

// Clearing the lowest set bit of a power of two leaves zero: 64 & 63 is 0, but 48 & 47 is 32. Zero
// would pass that test and is refused on its own.
bool isPow2(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

// Finds the end token of a shader function; its length in tokens, or 0 when it has none.
std::size_t shaderLength(const DWORD* function) {
  // Token 0 is the version, so the search starts at 1. The length includes the end token: version,
  // one more token and the end give 3.
  for (std::size_t i = 1; i < kMaxShaderTokens; ++i)
    if (function[i] == kShaderEndToken) return i + 1;
  return 0;
}

// Whether `count` indices from `first` on lie in minIndex to minIndex + numVertices - 1: with 10
// and 4, indices 10 to 13 pass and 14 fails. It reads them one by one, so the cost grows with the
// draw. A count of zero passes.
bool checkIndices(const BYTE* data, UINT indexSize, std::uint64_t first, std::uint64_t count, UINT minIndex,
                  UINT numVertices) {
  for (std::uint64_t i = first; i < first + count; ++i) {
    DWORD v;
    if (indexSize == 2) {
      WORD w;
      std::memcpy(&w, data + i * 2, 2);
      v = w;
    } else {
      std::memcpy(&v, data + i * 4, 4);
    }
    if (v < minIndex || static_cast<std::uint64_t>(v) >= static_cast<std::uint64_t>(minIndex) + numVertices)
      return false;
  }
  return true;
}

}  // namespace

bool listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Takes a reference on the owner, given back in the destructor. The device is not ready yet: open
// has to make the targets and set the default states.
Device::Device(Direct3D8Object* owner, UINT adapter, const AdapterDescription& description, DWORD behaviour,
               std::unique_ptr<DeviceBackEnd> backEnd)
    : owner_(owner), adapterOrdinal_(adapter), description_(description), behaviour_(behaviour),
      backEnd_(std::move(backEnd)) {
  owner_->AddRef();
  countObject(1);
  // An identity ramp: 257 spreads 0..255 over 0..65535, so entry 128 is 32896 and entry 255 is
  // 65535.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<WORD>(i * 257);
}

Device::~Device() {
  // Unbinding comes first, while the back end and the other members still exist; the owner's
  // reference goes last.
  unbindAll();
  countObject(-1);
  owner_->Release();
}

HRESULT Device::QueryInterface(REFIID, void** object) { return noInterface(object); }

ULONG Device::AddRef() { return ++refs_; }

// Deletes the device with the last reference, so no member may be touched after `delete this`. A
// count already at zero stays there instead of wrapping.
ULONG Device::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// Works from its two arguments alone, so Reset can test new parameters before the device changes.
HRESULT Device::checkPresentParameters(const AdapterDescription& a, const D3DPRESENT_PARAMETERS& p) {
  if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
    if (p.Windowed || p.SwapEffect != D3DSWAPEFFECT_DISCARD) return D3DERR_INVALIDCALL;
    if (std::find(a.multiSampleTypes.begin(), a.multiSampleTypes.end(), p.MultiSampleType) == a.multiSampleTypes.end())
      return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  if (p.Windowed) {
    if (!(a.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat != a.desktop.Format) return D3DERR_INVALIDCALL;
    if (p.FullScreen_RefreshRateInHz != 0 || p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT)
      return D3DERR_INVALIDCALL;
  } else {
    // Size and format must match a listed mode, and the rate must belong to such a mode: with
    // 800x600 at 60 and 1024x768 at 75 listed, 800x600 at 75 leaves `rated` false. The default
    // rate counts as rated from the start.
    bool sized = false, rated = p.FullScreen_RefreshRateInHz == D3DPRESENT_RATE_DEFAULT;
    for (const auto& m : a.modes) {
      if (m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight && m.Format == p.BackBufferFormat) {
        sized = true;
        if (m.RefreshRate == p.FullScreen_RefreshRateInHz) rated = true;
      }
    }
    if (!sized || !rated) return D3DERR_INVALIDCALL;
    const UINT interval = p.FullScreen_PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(interval & a.caps.PresentationIntervals)) return D3DERR_INVALIDCALL;
  }
  if (p.EnableAutoDepthStencil &&
      (!isDepthFormat(p.AutoDepthStencilFormat) || !listed(a.depthFormats, p.AutoDepthStencilFormat)))
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::open(const D3DPRESENT_PARAMETERS& params) {
  HRESULT hr = backEnd_->open(params, description_.desktop);
  if (FAILED(hr)) return hr;
  // Stored only once the back end has accepted, and before setDefaultStates, which takes the
  // viewport size and the depth setting from it.
  params_ = params;
  setDefaultStates();
  announceWindow(params);
  return D3D_OK;
}

void Device::announceWindow(const D3DPRESENT_PARAMETERS& params) {
  backEnd_->windowChanged(params.hDeviceWindow, nativeWindowOf(params.hDeviceWindow));
}

// Puts states, transforms, material, lights and palettes back to their starting values, for open
// and Reset. It leaves bindings and shader constants alone; Reset calls unbindAll for the
// bindings. params_ must already hold the new parameters.
void Device::setDefaultStates() {
  DeviceState& s = state_.change();
  s.renderStates.fill(0);
  auto rs = [&s](D3DRENDERSTATETYPE state, DWORD value) { s.renderStates[state] = value; };
  rs(D3DRS_ZENABLE, params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, 3);
  rs(D3DRS_SHADEMODE, 2);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_LASTPIXEL, TRUE);
  rs(D3DRS_SRCBLEND, 2);
  rs(D3DRS_DESTBLEND, 1);
  rs(D3DRS_CULLMODE, 3);
  rs(D3DRS_ZFUNC, 4);
  rs(D3DRS_ALPHAFUNC, 8);
  rs(D3DRS_FOGEND, floatBits(1.0f));
  rs(D3DRS_FOGDENSITY, floatBits(1.0f));
  rs(D3DRS_STENCILFAIL, 1);
  rs(D3DRS_STENCILZFAIL, 1);
  rs(D3DRS_STENCILPASS, 1);
  rs(D3DRS_STENCILFUNC, 8);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  rs(D3DRS_CLIPPING, TRUE);
  rs(D3DRS_LIGHTING, TRUE);
  rs(D3DRS_COLORVERTEX, TRUE);
  rs(D3DRS_LOCALVIEWER, TRUE);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_SOFTWAREVERTEXPROCESSING, (behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE);
  rs(D3DRS_POINTSIZE, floatBits(1.0f));
  rs(D3DRS_POINTSIZE_MAX, floatBits(64.0f));
  rs(D3DRS_POINTSCALE_A, floatBits(1.0f));
  rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
  rs(D3DRS_PATCHSEGMENTS, floatBits(1.0f));
  rs(D3DRS_POSITIONORDER, 3);
  rs(D3DRS_NORMALORDER, 1);
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_BLENDOP, 1);
  // Only stage 0 starts switched on; a disabled colour operation ends the chain of stages. Each
  // stage begins with the texture coordinates of its own number.
  for (DWORD stage = 0; stage < D3D8_STAGE_COUNT; ++stage) {
    auto& t = s.stageStates[stage];
    t.fill(0);
    t[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = stage;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = 1;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = 1;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  s.vertexShader = 0;
  s.pixelShader = 0;
  s.viewport = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
  s.world = s.view = s.projection = identity();
  s.textureTransforms.fill(identity());
  worldMatrices_.fill(identity());
  s.worldMatrices.fill(identity());
  s.lightCount = 0;
  s.material = D3DMATERIAL8{};
  // The palettes are emptied just below, so this number names no entries until SetPaletteEntries
  // fills a palette and SetCurrentTexturePalette selects it.
  s.currentPalette = 0xFFFF;
  lights_.clear();
  palettes_.clear();
}

// Empties the texture, stream and index slots. Each slot is cleared before its unbind, so the
// state does not point at a resource that the unbind may let go.
void Device::unbindAll() {
  for (auto& texture : state_.changeTextures().textures) {
    if (texture) {
      ResourceBase* r = resourceOf(texture);
      texture = nullptr;
      r->unbind();
    }
  }
  for (auto& stream : state_.change().streams) {
    if (stream.buffer) {
      auto* vb = static_cast<VertexBuffer*>(stream.buffer);
      stream = StreamBinding{};
      vb->unbind();
    }
  }
  if (state_->indices) {
    auto* ib = static_cast<IndexBuffer*>(state_->indices);
    state_.change().indices = nullptr;
    ib->unbind();
  }
}

// Counts the default-pool resources that still have public references. The others do not stand in
// the way of a Reset, which drops the device's own bindings itself.
int Device::liveDefaultPoolResources() const {
  int count = 0;
  for (const ResourceBase* r : resources_)
    if (r->pool() == D3DPOOL_DEFAULT && r->publicRefs() > 0) ++count;
  return count;
}

// After a failed Reset only another Reset brings the device back, whatever the back end
// reports: the device waits for it as a device that was lost does.
HRESULT Device::TestCooperativeLevel() {
  // A failure from the back end passes through even while a Reset is pending; only its D3D_OK is
  // turned into D3DERR_DEVICENOTRESET.
  const HRESULT hr = backEnd_->cooperativeLevel();
  if (hr == D3D_OK && resetPending_) return D3DERR_DEVICENOTRESET;
  return hr;
}

// When this is true, Present fails, while Clear and the draws succeed without sending anything.
bool Device::lost() const { return resetPending_ || backEnd_->lost(); }

// The adapter as the system reports it now, for what can change while the device lives, such as
// the desktop format. Resource creation checks against description_ instead.
const AdapterDescription& Device::liveAdapter() const {
  // An adapter that went from the system's list leaves what the device was made with.
  if (adapterOrdinal_ >= owner_->GetAdapterCount()) return description_;
  return owner_->adapterDescription(adapterOrdinal_);
}

UINT Device::GetAvailableTextureMem() { return description_.textureMemory; }

HRESULT Device::GetDirect3D(IDirect3D8** d3d) {
  if (d3d == nullptr) return D3DERR_INVALIDCALL;
  owner_->AddRef();
  *d3d = owner_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = description_.caps;
  caps->AdapterOrdinal = adapterOrdinal_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  // A windowed device reports the desktop's present mode, which may have changed since creation; a
  // full-screen one reports the mode it asked for, with a rate of 0 if it took the default.
  if (params_.Windowed)
    *mode = liveAdapter().desktop;
  else
    *mode = D3DDISPLAYMODE{params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
                           params_.BackBufferFormat};
  return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  // A failed Reset leaves the device lost until a Reset succeeds. The parameters are
  // checked against the adapter as it is now: a windowed device follows a desktop whose
  // format changed while it was lost.
  resetPending_ = true;
  const AdapterDescription& adapter = liveAdapter();
  if (params == nullptr || FAILED(checkPresentParameters(adapter, *params))) return D3DERR_INVALIDCALL;
  // Every default-pool resource must be given back first.
  if (liveDefaultPoolResources() > 0) return D3DERR_INVALIDCALL;
  HRESULT hr = backEnd_->reset(*params, adapter.desktop);
  if (FAILED(hr)) return hr;
  // Up to here only resetPending_ has changed in the front, so a refusal keeps the old parameters,
  // states and bindings. From here the order matters: params_ must be replaced before
  // setDefaultStates reads it.
  resetPending_ = false;
  unbindAll();
  params_ = *params;
  inScene_ = false;
  setDefaultStates();
  announceWindow(*params);
  return D3D_OK;
}

// The arguments are not used. An open scene is tested before loss, so it gives D3DERR_INVALIDCALL
// even on a lost device.
HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*) {
  if (inScene_) return D3DERR_INVALIDCALL;
  if (lost()) return D3DERR_DEVICELOST;
  backEnd_->present();
  return D3D_OK;
}

void Device::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
  if (ramp == nullptr) return;
  gamma_ = *ramp;
  backEnd_->setGammaRamp(gamma_);
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = gamma_;
}

// ---- resource creation ----

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (width == 0 || height == 0 || pool > D3DPOOL_SYSTEMMEM || !listed(description_.textureFormats, format))
    return D3DERR_INVALIDCALL;
  // Zero levels pass this test and reach the Texture constructor as 0.
  if (levels > fullLevelCount(width, height)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // The adapter's size and shape limits are not applied to system-memory textures, which
  // SetTexture refuses to bind.
  if (pool != D3DPOOL_SYSTEMMEM) {
    const D3DCAPS8& c = description_.caps;
    if (width > c.MaxTextureWidth || height > c.MaxTextureHeight) return D3DERR_INVALIDCALL;
    if ((c.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
    if ((c.TextureCaps & D3DPTEXTURECAPS_POW2) && !(c.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
        (!isPow2(width) || !isPow2(height)))
      return D3DERR_INVALIDCALL;
  }
  auto* made = new Texture(this, width, height, levels, usage, format, pool);
  *texture = made;
  backEnd_->resourceCreated(*made);
  return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const D3DCAPS8& c = description_.caps;
  // Without this cap no cube texture can be made, not even in system memory, where the edge limits
  // below are skipped.
  if (!(c.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_INVALIDCALL;
  if (edge == 0 || pool > D3DPOOL_SYSTEMMEM || !listed(description_.textureFormats, format)) return D3DERR_INVALIDCALL;
  if (levels > fullLevelCount(edge, edge)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_SYSTEMMEM) {
    if (edge > c.MaxTextureWidth) return D3DERR_INVALIDCALL;
    if ((c.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) && !isPow2(edge)) return D3DERR_INVALIDCALL;
  }
  auto* made = new CubeTexture(this, edge, levels, usage, format, pool);
  *texture = made;
  backEnd_->resourceCreated(*made);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // With an FVF code the buffer must hold at least one whole vertex; with a code of 0 there is no
  // vertex size to check.
  if (fvf != 0 && length < fvfVertexSize(fvf)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  auto* made = new VertexBuffer(this, length, usage, fvf, pool);
  *buffer = made;
  backEnd_->resourceCreated(*made);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (format == D3DFMT_INDEX32 && description_.caps.MaxVertexIndex <= 0xFFFF) return D3DERR_INVALIDCALL;
  if (length < (format == D3DFMT_INDEX32 ? 4u : 2u) || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  auto* made = new IndexBuffer(this, length, usage, format, pool);
  *buffer = made;
  backEnd_->resourceCreated(*made);
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Any known colour format will do, whether the adapter lists it or not, and the size limits in
  // the caps are not applied.
  if (width == 0 || height == 0 || isDepthFormat(format) || !isKnownFormat(format)) return D3DERR_INVALIDCALL;
  *surface = (new ImageSurface(this, format, width, height))->surface();
  return D3D_OK;
}

// Copies rectangles between two surfaces of one format and reports each to the back end. Each is
// checked just before its copy, so a bad one ends the call with the earlier ones already copied.
HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                          const POINT* destPoints) {
  SurfaceView* src = surfaceOf(source);
  SurfaceView* dst = surfaceOf(dest);
  if (src == nullptr || dst == nullptr || src == dst) return D3DERR_INVALIDCALL;
  Level& s = src->level();
  Level& d = dst->level();
  if (s.format != d.format || s.locked || d.locked) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(s.width), static_cast<LONG>(s.height)};
  // A null list means the whole source once, whatever `count` says.
  if (sourceRects == nullptr) count = 1;
  const bool blocks = isCompressed(s.format);
  // Compressed formats are copied in 4x4 blocks, so rows, columns and pitch count blocks, not
  // pixels. A 10x6 rectangle takes 3 columns and 2 rows, as the divisions below round up.
  const UINT unit = blocks ? 4 : 1;
  const UINT bytesPerUnit = blocks ? blockBytes(s.format) : bitsPerPixel(s.format) / 8;
  for (UINT i = 0; i < count; ++i) {
    const RECT r = sourceRects ? sourceRects[i] : whole;
    const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
    if (!rectInside(r, s.width, s.height)) return D3DERR_INVALIDCALL;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (p.x < 0 || p.y < 0 || static_cast<UINT>(p.x + w) > d.width || static_cast<UINT>(p.y + h) > d.height)
      return D3DERR_INVALIDCALL;
    // Only the top left corners have to sit on block borders; a right or bottom edge inside a
    // block takes that whole block along.
    if (blocks && ((r.left | r.top | p.x | p.y) & 3)) return D3DERR_INVALIDCALL;
    const UINT cols = (static_cast<UINT>(w) + unit - 1) / unit, rows = (static_cast<UINT>(h) + unit - 1) / unit;
    for (UINT y = 0; y < rows; ++y)
      std::memcpy(&d.bytes[(p.y / unit + y) * d.pitch + (p.x / unit) * bytesPerUnit],
                  &s.bytes[(r.top / unit + y) * s.pitch + (r.left / unit) * bytesPerUnit], cols * bytesPerUnit);
    ResourceChange change;
    change.resource = &dst->owner();
    change.face = d.face;
    change.level = d.index;
    change.rect = RECT{p.x, p.y, p.x + w, p.y + h};
    backEnd_->resourceChanged(change);
  }
  return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) {
  auto* src = dynamic_cast<Texture*>(source);
  auto* dst = dynamic_cast<Texture*>(dest);
  if (src == nullptr || dst == nullptr || src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  // Equal format and size at level 0 make the lower levels match too, so whole byte arrays can be
  // assigned. The source may have more levels; the extra ones are left out.
  if (src->level(0).format != dst->level(0).format || src->level(0).width != dst->level(0).width ||
      src->level(0).height != dst->level(0).height || src->GetLevelCount() < dst->GetLevelCount() ||
      src->isLocked() || dst->isLocked())
    return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < dst->GetLevelCount(); ++i) dst->level(i).bytes = src->level(i).bytes;
  ResourceChange change;
  change.resource = dst;
  change.wholeResource = true;
  backEnd_->resourceChanged(change);
  return D3D_OK;
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* dest) {
  SurfaceView* view = surfaceOf(dest);
  if (view == nullptr || view->owner().device() != this) return D3DERR_INVALIDCALL;
  Level& l = view->level();
  // A larger surface is accepted; the picture then fills its top left part.
  if (l.format != D3DFMT_A8R8G8B8 || l.locked || l.width < backEnd_->frontBufferWidth() ||
      l.height < backEnd_->frontBufferHeight())
    return D3DERR_INVALIDCALL;
  backEnd_->readFrontBuffer(l.bytes.data(), l.pitch);
  return D3D_OK;
}

// ---- scene, clear, states ----

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  if ((count > 0 && rects == nullptr) || flags == 0 || (flags & ~7u)) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !params_.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !hasStencil(params_.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  // Negated as a whole, so that a NaN is refused too.
  if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  // A lost device ignores the call, but only after the checks, so wrong parameters are still
  // reported.
  if (lost()) return D3D_OK;
  ClearCall call;
  call.flags = flags;
  call.colour = colour;
  call.z = z;
  call.stencil = stencil;
  const D3DVIEWPORT8& v = state_->viewport;
  const RECT view{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
                  static_cast<LONG>(v.Y + v.Height)};
  if (count == 0) {
    call.rects.push_back(view);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      // With a viewport covering 100 to 300 both ways, a rectangle from 50 to 150 becomes 100 to
      // 150. One wholly outside ends with left >= right or top >= bottom and is dropped.
      RECT r{std::max(rects[i].x1, view.left), std::max(rects[i].y1, view.top), std::min(rects[i].x2, view.right),
             std::min(rects[i].y2, view.bottom)};
      if (r.left < r.right && r.top < r.bottom) call.rects.push_back(r);
    }
  }
  // An empty list means that all rectangles were dropped and nothing is to be cleared, since a
  // call without rectangles puts the viewport in the list.
  backEnd_->clear(call);
  return D3D_OK;
}

// Where a transform lives; null for a state number that names none. World matrix 0 is
// kept twice: in the list of world matrices and in the draw state the back end reads.
// The setter finds it in `state_.change()`, so that the write is counted; the getter in the
// read-only view.
template <class State, class WorldMatrices>
static auto* transformSlotIn(State& s, WorldMatrices& worldMatrices, D3DTRANSFORMSTATETYPE state) {
  using Matrix = std::remove_pointer_t<decltype(&s.view)>;
  if (state == D3DTS_VIEW) return &s.view;
  if (state == D3DTS_PROJECTION) return &s.projection;
  if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return &s.textureTransforms[state - D3DTS_TEXTURE0];
  // The casts give all returns the one pointer type that `auto*` needs, const for a read-only
  // state. The range covers world matrices 0 to 255.
  if (state >= D3DTS_WORLD && state < D3DTS_WORLD + 256) return static_cast<Matrix*>(&worldMatrices[state - D3DTS_WORLD]);
  return static_cast<Matrix*>(nullptr);
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  // Looked up in the read-only view first, so a refused state number does not count as a write.
  if (matrix == nullptr || transformSlotIn(state_.get(), worldMatrices_, state) == nullptr) return D3DERR_INVALIDCALL;
  DeviceState& s = state_.change();
  *transformSlotIn(s, worldMatrices_, state) = *matrix;
  // World matrix 0 also goes into `world` and worldMatrices[0] of the state. Matrix 2 goes into
  // the two lists, and matrix 10 only into worldMatrices_, which the draw state does not carry.
  if (state == D3DTS_WORLD) s.world = *matrix;
  if (state >= D3DTS_WORLD && state < D3DTS_WORLD + D3D8_BLEND_MATRICES) s.worldMatrices[state - D3DTS_WORLD] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  const D3DMATRIX* slot = transformSlotIn(state_.get(), worldMatrices_, state);
  if (matrix == nullptr || slot == nullptr) return D3DERR_INVALIDCALL;
  *matrix = *slot;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT8& v = *viewport;
  // Added in 64 bits, so a huge X or Width cannot wrap into range. On a back buffer 800 wide, X
  // 700 allows a width of 100 at most.
  if (static_cast<std::uint64_t>(v.X) + v.Width > params_.BackBufferWidth ||
      static_cast<std::uint64_t>(v.Y) + v.Height > params_.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  if (!(v.MinZ >= 0.0f && v.MaxZ <= 1.0f && v.MinZ <= v.MaxZ)) return D3DERR_INVALIDCALL;
  state_.change().viewport = v;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state_->viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  state_.change().material = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = state_->material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // Makes the entry if there is none and leaves an existing enabled flag as it is, so a light
  // already on takes its new values through collectLights.
  lights_[index].light = *light;
  collectLights();
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  auto it = lights_.find(index);
  if (light == nullptr || it == lights_.end()) return D3DERR_INVALIDCALL;
  *light = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    // A light enabled before it was set is a white directional light down +z.
    Light fresh;
    fresh.light.Type = D3DLIGHT_DIRECTIONAL;
    fresh.light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    fresh.light.Direction = D3DVECTOR{0, 0, 1};
    it = lights_.emplace(index, fresh).first;
  }
  if (enable) {
    // The light itself is left out of the count, so enabling it twice does not use two places.
    // With a limit of 8, seven others leave room and eight do not.
    int active = 0;
    for (const auto& l : lights_)
      if (l.second.enabled && l.first != index) ++active;
    if (static_cast<DWORD>(active) >= description_.caps.MaxActiveLights) return D3DERR_INVALIDCALL;
  }
  it->second.enabled = enable ? TRUE : FALSE;
  collectLights();
  return D3D_OK;
}

// The draw state carries the enabled lights, in index order.
void Device::collectLights() {
  DeviceState& s = state_.change();
  // The list is rebuilt from the start: of lights 2, 5 and 9 with 5 and 9 on, those two take
  // places 0 and 1 and lightCount becomes 2. Entries from lightCount on may hold old lights.
  // Enabled lights beyond the array's size are left out.
  s.lightCount = 0;
  for (const auto& [index, l] : lights_)
    if (l.enabled && s.lightCount < D3D8_MAX_ACTIVE_LIGHTS) s.lights[s.lightCount++] = l.light;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = lights_.find(index);
  if (enable == nullptr || it == lights_.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state == 0 || state >= D3D8_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
  // Only a mixed device switches between software and hardware vertex processing.
  if (state == D3DRS_SOFTWAREVERTEXPROCESSING && !(behaviour_ & D3DCREATE_MIXED_VERTEXPROCESSING) &&
      (value != 0) != ((behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0))
    return D3DERR_INVALIDCALL;
  state_.change().renderStates[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || state == 0 || state >= D3D8_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
  *value = state_->renderStates[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (texture == nullptr || stage >= D3D8_STAGE_COUNT) return D3DERR_INVALIDCALL;
  *texture = state_->textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= D3D8_STAGE_COUNT) return D3DERR_INVALIDCALL;
  ResourceBase* incoming = nullptr;
  if (texture != nullptr) {
    incoming = resourceOf(texture);
    if (incoming == nullptr || incoming->device() != this || incoming->pool() == D3DPOOL_SYSTEMMEM)
      return D3DERR_INVALIDCALL;
    // Bound before the old texture is unbound, so setting the same one again does not let it go in
    // between. A refused texture has changed nothing.
    incoming->bind();
  }
  ResourceBase* outgoing = state_->textures[stage] ? resourceOf(state_->textures[stage]) : nullptr;
  // Textures have a count of their own, so a back end can tell these changes from the rest of the
  // state.
  state_.changeTextures().textures[stage] = texture;
  if (outgoing) outgoing->unbind();
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (value == nullptr || stage >= D3D8_STAGE_COUNT || type == 0 || type >= D3D8_STAGESTATE_COUNT)
    return D3DERR_INVALIDCALL;
  *value = state_->stageStates[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= D3D8_STAGE_COUNT || type == 0 || type >= D3D8_STAGESTATE_COUNT) return D3DERR_INVALIDCALL;
  state_.change().stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (passes == nullptr) return D3DERR_INVALIDCALL;
  return backEnd_->validate(state_.get(), passes);
}

HRESULT Device::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) {
  if (entries == nullptr || palette > 0xFFFF) return D3DERR_INVALIDCALL;
  // Reads exactly 256 entries and adds the palette if it is new, which is what makes it
  // selectable.
  std::copy(entries, entries + 256, palettes_[palette].begin());
  backEnd_->paletteChanged(palette, entries);
  return D3D_OK;
}

HRESULT Device::GetPaletteEntries(UINT palette, PALETTEENTRY* entries) {
  auto it = palettes_.find(palette);
  if (entries == nullptr || it == palettes_.end()) return D3DERR_INVALIDCALL;
  std::copy(it->second.begin(), it->second.end(), entries);
  return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT palette) {
  if (palettes_.find(palette) == palettes_.end()) return D3DERR_INVALIDCALL;
  state_.change().currentPalette = palette;
  return D3D_OK;
}

HRESULT Device::GetCurrentTexturePalette(UINT* palette) {
  if (palette == nullptr) return D3DERR_INVALIDCALL;
  *palette = state_->currentPalette;
  return D3D_OK;
}

// ---- drawing ----

HRESULT Device::checkStreams(UINT vertexEnd) {
  // Stream 0 for fixed-function vertices; a shader names its own (no copy per draw).
  static const std::vector<UINT> fixedFunction{0};
  const DWORD shader = state_->vertexShader;
  // checkDrawState has already found the handle, so this lookup does not add an empty shader.
  const std::vector<UINT>& used = (shader & 1) ? vertexShaders_[shader].streams : fixedFunction;
  for (UINT s : used) {
    const StreamBinding& b = state_->streams[s];
    if (b.buffer == nullptr || b.stride == 0) return D3DERR_INVALIDCALL;
    if (static_cast<VertexBuffer*>(b.buffer)->isLocked()) return D3DERR_INVALIDCALL;
    // `vertexEnd` is one past the last vertex, so 100 vertices of 32 bytes need 3200 bytes; in 64
    // bits the product cannot wrap.
    if (static_cast<std::uint64_t>(vertexEnd) * b.stride > b.length) return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// Decides whether the vertex shader set, and for buffer draws the streams, allow a draw. The UP
// draws pass 0 and true, since their vertices are not in a stream.
HRESULT Device::checkDrawState(UINT vertexEnd, bool userPointer) {
  const DWORD shader = state_->vertexShader;
  // 0 is the value after open, a Reset or the deletion of the shader in use; a shader or FVF code
  // must be set before drawing.
  if (shader == 0) return D3DERR_INVALIDCALL;
  if (shader & 1) {
    auto it = vertexShaders_.find(shader);
    if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
    // On a mixed device a shader runs only in the processing mode it was made for.
    if ((behaviour_ & D3DCREATE_MIXED_VERTEXPROCESSING) &&
        ((it->second.usage & D3DUSAGE_SOFTWAREPROCESSING) != 0) !=
            (state_->renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] != 0))
      return D3DERR_INVALIDCALL;
  } else if ((shader & D3DFVF_POSITION_MASK) == 0) {
    return D3DERR_INVALIDCALL;
  }
  return userPointer ? D3D_OK : checkStreams(vertexEnd);
}

void Device::sendDraw(DrawCall& call) {
  // A buffer's memory may have moved since it was bound (written only when it did, so
  // that an unchanged state stays counted as unchanged).
  for (unsigned i = 0; i < state_->streams.size(); ++i) {
    const StreamBinding& s = state_->streams[i];
    if (s.buffer == nullptr) continue;
    const auto* vb = static_cast<VertexBuffer*>(s.buffer);
    if (s.data != vb->memory().data() || s.length != vb->memory().length()) {
      StreamBinding& moved = state_.change().streams[i];
      moved.data = vb->memory().data();
      moved.length = vb->memory().length();
    }
  }
  // The counts are read after the loop, so that a stream refreshed there shows in them. `state`
  // points at the device's own state, which later calls change, so a back end that needs it longer
  // has to copy it.
  call.state = &state_.get();
  call.stateChanges = state_.changes();
  call.textureChanges = state_.textureChanges();
  backEnd_->draw(call);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  if (!inScene_ || !validPrimitive(type) || primitiveCount > description_.caps.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  // One past the last vertex: a strip of 10 triangles from vertex 4 reads 12 vertices and ends at
  // 16.
  const std::uint64_t end = startVertex + elementsFor(type, primitiveCount);
  if (end > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
  if (HRESULT hr = checkDrawState(static_cast<UINT>(end), false); FAILED(hr)) return hr;
  // The checks run even for a lost device or a count of zero; such a draw then succeeds without
  // reaching the back end.
  if (lost() || primitiveCount == 0) return D3D_OK;
  DrawCall call;
  call.kind = DrawKind::Primitive;
  call.type = type;
  call.startVertex = startVertex;
  call.primitiveCount = primitiveCount;
  call.vertexCount = static_cast<UINT>(elementsFor(type, primitiveCount));
  sendDraw(call);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  if (!inScene_ || !validPrimitive(type) || primitiveCount > description_.caps.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  auto* ib = static_cast<IndexBuffer*>(state_->indices);
  if (ib == nullptr || ib->isLocked()) return D3DERR_INVALIDCALL;
  const std::uint64_t indexCount = elementsFor(type, primitiveCount);
  // Counted in indices, not bytes: a list of 12 triangles from index 6 needs 42 indices, which is
  // 84 bytes of 16-bit ones.
  if (startIndex + indexCount > ib->memory().length() / ib->indexSize()) return D3DERR_INVALIDCALL;
  // The streams must hold the highest vertex the call claims, with the base added. checkIndices
  // then holds the indices to that claim without the base, which is not part of the stored
  // numbers.
  const std::uint64_t vertexEnd = static_cast<std::uint64_t>(state_->baseVertexIndex) + minIndex + numVertices;
  if (vertexEnd > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
  if (HRESULT hr = checkDrawState(static_cast<UINT>(vertexEnd), false); FAILED(hr)) return hr;
  if (!checkIndices(ib->memory().data(), ib->indexSize(), startIndex, indexCount, minIndex, numVertices))
    return D3DERR_INVALIDCALL;
  if (lost() || primitiveCount == 0) return D3D_OK;
  DrawCall call;
  call.kind = DrawKind::IndexedPrimitive;
  call.type = type;
  call.minIndex = minIndex;
  call.numVertices = numVertices;
  call.startIndex = startIndex;
  call.primitiveCount = primitiveCount;
  call.indexCount = static_cast<UINT>(indexCount);
  sendDraw(call);
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  if (!inScene_ || !validPrimitive(type) || vertices == nullptr || stride == 0 ||
      primitiveCount > description_.caps.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  if (HRESULT hr = checkDrawState(0, true); FAILED(hr)) return hr;
  // A lost device or a count of zero skips the draw but not the unbinding below; a refused call
  // returns earlier and leaves stream 0 bound.
  if (!lost() && primitiveCount > 0) {
    DrawCall call;
    call.kind = DrawKind::PrimitiveUP;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.vertexCount = static_cast<UINT>(elementsFor(type, primitiveCount));
    call.userVertices = vertices;
    call.userStride = stride;
    sendDraw(call);
  }
  // As Direct3D 8 does, drawing from user memory leaves stream 0 unbound.
  SetStreamSource(0, nullptr, 0);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                       const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                       UINT stride) {
  if (!inScene_ || !validPrimitive(type) || indices == nullptr || vertices == nullptr || stride == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
      primitiveCount > description_.caps.MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  if (HRESULT hr = checkDrawState(0, true); FAILED(hr)) return hr;
  const std::uint64_t indexCount = elementsFor(type, primitiveCount);
  // The length of the caller's array is not known here, so it must hold as many indices as the
  // primitives read, 6 for a list of two triangles.
  if (!checkIndices(static_cast<const BYTE*>(indices), indexFormat == D3DFMT_INDEX32 ? 4 : 2, 0, indexCount, minIndex,
                    numVertices))
    return D3DERR_INVALIDCALL;
  if (!lost() && primitiveCount > 0) {
    DrawCall call;
    call.kind = DrawKind::IndexedPrimitiveUP;
    call.type = type;
    call.minIndex = minIndex;
    call.numVertices = numVertices;
    call.primitiveCount = primitiveCount;
    call.indexCount = static_cast<UINT>(indexCount);
    call.userVertices = vertices;
    call.userStride = stride;
    call.userIndices = indices;
    call.userIndexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    sendDraw(call);
  }
  // An indexed draw from user memory drops the index buffer as well, and the base vertex index
  // goes back to 0.
  SetStreamSource(0, nullptr, 0);
  SetIndices(nullptr, 0);
  return D3D_OK;
}

// ---- shaders, streams, indices ----

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) {
  if (declaration == nullptr || handle == nullptr || (usage & ~D3DUSAGE_SOFTWAREPROCESSING)) return D3DERR_INVALIDCALL;
  // A device made for hardware processing takes no software shader; a mixed one may have both
  // kinds.
  if ((usage & D3DUSAGE_SOFTWAREPROCESSING) && (behaviour_ & D3DCREATE_HARDWARE_VERTEXPROCESSING))
    return D3DERR_INVALIDCALL;
  VertexShader shader;
  shader.usage = usage;
  if (HRESULT hr = parseDeclaration(declaration, shader); FAILED(hr)) return hr;
  if (function != nullptr) {
    const DWORD version = function[0];
    if (version != D3DVS_VERSION(1, 0) && version != D3DVS_VERSION(1, 1)) return D3DERR_INVALIDCALL;
    // Only a shader meant for hardware is held to the adapter's version. The low 16 bits hold
    // major and minor, so version 1.1 is 0x0101 and is refused when the caps say 1.0, 0x0100.
    if (!(usage & D3DUSAGE_SOFTWAREPROCESSING) && !(behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) &&
        (version & 0xFFFF) > (description_.caps.VertexShaderVersion & 0xFFFF))
      return D3DERR_INVALIDCALL;
    const std::size_t length = shaderLength(function);
    if (length == 0) return D3DERR_INVALIDCALL;
    shader.function.assign(function, function + length);
  }
  const DWORD h = newShaderHandle();
  // The record points into the front's own copies, not at the caller's arrays. The shader is
  // stored only after the back end accepts it; a refusal just uses up the handle number.
  ShaderRecord record;
  record.handle = h;
  record.declaration = shader.declaration.data();
  record.declarationLength = shader.declaration.size();
  record.function = shader.function.empty() ? nullptr : shader.function.data();
  record.functionLength = shader.function.size();
  if (HRESULT hr = backEnd_->shaderCreated(record); FAILED(hr)) return hr;
  vertexShaders_[h] = std::move(shader);
  *handle = h;
  return D3D_OK;
}

// Walks the declaration up to its end token, noting the streams it reads, and keeps a copy.
HRESULT Device::parseDeclaration(const DWORD* declaration, VertexShader& shader) {
  std::size_t i = 0;
  bool ended = false;
  // The limit ends the walk when no end token comes. A skip may carry `i` past it, and the loop
  // then stops before reading again.
  while (i < kMaxDeclarationTokens && !ended) {
    const DWORD token = declaration[i++];
    switch (token >> D3DVSD_TOKENTYPESHIFT) {
      case D3DVSD_TOKEN_NOP:
      case D3DVSD_TOKEN_STREAMDATA:
      case D3DVSD_TOKEN_TESSELLATOR:
        break;
      case D3DVSD_TOKEN_STREAM: {
        const UINT stream = token & 0xF;
        if (stream >= description_.caps.MaxStreams) return D3DERR_INVALIDCALL;
        // checkStreams later demands a buffer for each stream listed; one named twice is just
        // checked twice.
        shader.streams.push_back(stream);
        break;
      }
      case D3DVSD_TOKEN_CONSTMEM:
        // Constant data follows the token and must not be read as tokens: four DWORDs per
        // register, so a count of 2 skips 8.
        i += 4 * ((token >> 25) & 0xF);
        break;
      case D3DVSD_TOKEN_EXT:
        i += (token >> 24) & 0x1F;
        break;
      case D3DVSD_TOKEN_END:
        ended = true;
        break;
      default:
        return D3DERR_INVALIDCALL;
    }
  }
  if (!ended) return D3DERR_INVALIDCALL;
  // `i` stands just past the end token, so the copy includes it.
  shader.declaration.assign(declaration, declaration + i);
  return D3D_OK;
}

// Odd handles: an FVF code never has bit 0 (D3DFVF_RESERVED0) set, so SetVertexShader
// tells the two apart. Pixel shaders draw from the same sequence.
DWORD Device::newShaderHandle() { return (nextShaderHandle_++ << 1) | 1; }

HRESULT Device::SetVertexShader(DWORD handle) {
  // An odd value must be a living shader, an even one is taken as an FVF code. 0 passes here, but
  // checkDrawState refuses the next draw.
  if (handle & 1) {
    if (vertexShaders_.find(handle) == vertexShaders_.end()) return D3DERR_INVALIDCALL;
  } else if (handle & D3DFVF_RESERVED2) {
    return D3DERR_INVALIDCALL;
  }
  state_.change().vertexShader = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = state_->vertexShader;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  if (!(handle & 1) || vertexShaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  backEnd_->shaderDeleted(handle, false);
  // The state must not keep a deleted handle; with 0, draws are refused until another shader is
  // set.
  if (state_->vertexShader == handle) state_.change().vertexShader = 0;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  // Both the adapter's constant count and the array size limit the range. The first test adds in
  // 64 bits, so the 32-bit sum in the second is reached only when it cannot wrap.
  if (data == nullptr || static_cast<std::uint64_t>(reg) + count > description_.caps.MaxVertexShaderConst ||
      reg + count > state_->vertexConstants.size())
    return D3DERR_INVALIDCALL;
  // A constant is four floats, 16 bytes: register 4 with a count of 3 copies 48 bytes into
  // registers 4 to 6.
  std::memcpy(&state_.change().vertexConstants[reg], data, count * 16u);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (data == nullptr || static_cast<std::uint64_t>(reg) + count > state_->vertexConstants.size())
    return D3DERR_INVALIDCALL;
  std::memcpy(data, &state_->vertexConstants[reg], count * 16u);
  return D3D_OK;
}

namespace {

// The buffer behind an interface pointer when it is one of ours, else null: our buffers
// carry their class's tag, every other implementation of the interface a null one.
template <class Buffer, class Interface>
Buffer* ownBuffer(Interface* buffer) {
  return buffer->implementationTag() == &Buffer::kTag ? static_cast<Buffer*>(buffer) : nullptr;
}

}  // namespace

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (stream >= description_.caps.MaxStreams || stream >= state_->streams.size()) return D3DERR_INVALIDCALL;
  VertexBuffer* incoming = nullptr;
  if (buffer != nullptr) {
    incoming = ownBuffer<VertexBuffer>(buffer);
    if (incoming == nullptr || incoming->device() != this || stride == 0 ||
        stride > description_.caps.MaxStreamStride)
      return D3DERR_INVALIDCALL;
    // Bound before the old buffer is let go, for the case that both are the same.
    incoming->bind();
  }
  auto* outgoing = static_cast<VertexBuffer*>(state_->streams[stream].buffer);
  StreamBinding& b = state_.change().streams[stream];
  // A null buffer leaves the slot empty with a stride of 0, whatever stride was passed.
  b = StreamBinding{};
  if (incoming) {
    b.buffer = buffer;
    b.stride = stride;
    // Pointer and length as of now; sendDraw refreshes them if the buffer's memory has moved by
    // then.
    b.data = incoming->memory().data();
    b.length = incoming->memory().length();
  }
  if (outgoing) outgoing->unbind();
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  if (buffer == nullptr || stride == nullptr || stream >= state_->streams.size()) return D3DERR_INVALIDCALL;
  *buffer = state_->streams[stream].buffer;
  *stride = state_->streams[stream].stride;
  if (*buffer) (*buffer)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  IndexBuffer* incoming = nullptr;
  if (buffer != nullptr) {
    incoming = ownBuffer<IndexBuffer>(buffer);
    if (incoming == nullptr || incoming->device() != this) return D3DERR_INVALIDCALL;
    incoming->bind();
  }
  auto* outgoing = static_cast<IndexBuffer*>(state_->indices);
  DeviceState& s = state_.change();
  s.indices = buffer;
  // Stored even with a null buffer. DrawIndexedPrimitive adds it to the vertex range it checks,
  // not to the indices.
  s.baseVertexIndex = baseVertexIndex;
  s.indexData = IndexBinding{};
  if (incoming) {
    s.indexData.buffer = buffer;
    s.indexData.data = incoming->memory().data();
    s.indexData.length = incoming->memory().length();
    s.indexData.format = incoming->format();
  }
  if (outgoing) outgoing->unbind();
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
  if (buffer == nullptr || baseVertexIndex == nullptr) return D3DERR_INVALIDCALL;
  *buffer = state_->indices;
  *baseVertexIndex = state_->baseVertexIndex;
  if (*buffer) (*buffer)->AddRef();
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  if (function == nullptr || handle == nullptr) return D3DERR_INVALIDCALL;
  const DWORD version = function[0];
  // Accepts versions 1.0 to 1.4 as far as the adapter goes: with caps of 1.1, a 1.4 shader is
  // refused.
  if ((version & 0xFFFFFF00u) != 0xFFFF0100u || (version & 0xFF) > 4 ||
      (version & 0xFFFF) > (description_.caps.PixelShaderVersion & 0xFFFF))
    return D3DERR_INVALIDCALL;
  const std::size_t length = shaderLength(function);
  if (length == 0) return D3DERR_INVALIDCALL;
  const DWORD h = newShaderHandle();
  ShaderRecord record;
  record.handle = h;
  record.pixel = true;
  // Points at the caller's tokens, not at the copy made below, so a back end has to copy what it
  // keeps.
  record.function = function;
  record.functionLength = length;
  if (HRESULT hr = backEnd_->shaderCreated(record); FAILED(hr)) return hr;
  pixelShaders_[h].assign(function, function + length);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  // 0 is accepted without a lookup and leaves no pixel shader set.
  if (handle != 0 && pixelShaders_.find(handle) == pixelShaders_.end()) return D3DERR_INVALIDCALL;
  state_.change().pixelShader = handle;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = state_->pixelShader;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD handle) {
  if (pixelShaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  backEnd_->shaderDeleted(handle, true);
  // Deleting the shader in use leaves none set, so the state does not name a handle that is gone.
  if (state_->pixelShader == handle) state_.change().pixelShader = 0;
  return D3D_OK;
}

HRESULT Device::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  // The size of the array is the only limit here; the sum is made in 64 bits so that a large `reg`
  // cannot wrap into range.
  if (data == nullptr || static_cast<std::uint64_t>(reg) + count > state_->pixelConstants.size())
    return D3DERR_INVALIDCALL;
  std::memcpy(&state_.change().pixelConstants[reg], data, count * 16u);
  return D3D_OK;
}

HRESULT Device::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
  if (data == nullptr || static_cast<std::uint64_t>(reg) + count > state_->pixelConstants.size())
    return D3DERR_INVALIDCALL;
  std::memcpy(data, &state_->pixelConstants[reg], count * 16u);
  return D3D_OK;
}

}  // namespace d3d8
