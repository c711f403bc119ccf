// The root interface: adapter queries answered from the back end's description, and
// device creation with the checks Direct3D 8 makes.
#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Formats.h"
#include "platform/d3d8/D3D8Headless.h"

#include <algorithm>

namespace d3d8 {

namespace {
// Null means that nothing was installed, and the headless system is used in its place.
SystemBackEnd* g_installedBackEnd = nullptr;
NativeWindowLookup g_nativeWindowLookup = nullptr;
}  // namespace

void setNativeWindowLookup(NativeWindowLookup lookup) { g_nativeWindowLookup = lookup; }
// Null both when no lookup is set and when there is no window, so the lookup is never called with
// a null window.
void* nativeWindowOf(HWND window) { return g_nativeWindowLookup && window ? g_nativeWindowLookup(window) : nullptr; }

SystemBackEnd& systemBackEnd() { return g_installedBackEnd ? *g_installedBackEnd : headless(); }
// Does not take ownership, and null brings the headless system back. Only root objects created
// afterwards use the new one.
void installSystemBackEnd(SystemBackEnd* backEnd) { g_installedBackEnd = backEnd; }

// Adds to the count of live objects that the destructor lowers again, so the two must stay paired.
Direct3D8Object::Direct3D8Object(SystemBackEnd* system) : system_(system) { countObject(1); }
Direct3D8Object::~Direct3D8Object() { countObject(-1); }

HRESULT Direct3D8Object::QueryInterface(REFIID, void** object) { return noInterface(object); }

ULONG Direct3D8Object::AddRef() { return ++refs_; }

ULONG Direct3D8Object::Release() {
  // The count is unsigned, and lowering it from zero would wrap to a huge number.
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  // No member may be touched after this, hence the literal zero below.
  delete this;
  return 0;
}

// Joins two conditions that get different error codes elsewhere, so a caller that must tell them
// apart has to test the ordinal first, as CreateDevice does.
bool Direct3D8Object::validAdapter(UINT adapter, D3DDEVTYPE type) {
  return adapter < system_->adapterCount() && type == D3DDEVTYPE_HAL;
}

UINT Direct3D8Object::GetAdapterCount() { return system_->adapterCount(); }

HRESULT Direct3D8Object::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) {
  // D3DENUM_NO_WHQL_LEVEL is accepted but changes nothing in the answer; any other flag is
  // refused.
  if (identifier == nullptr || adapter >= system_->adapterCount() || (flags & ~D3DENUM_NO_WHQL_LEVEL))
    return D3DERR_INVALIDCALL;
  *identifier = system_->adapter(adapter).identifier;
  return D3D_OK;
}

UINT Direct3D8Object::GetAdapterModeCount(UINT adapter) {
  if (adapter >= system_->adapterCount()) return 0;
  return static_cast<UINT>(system_->adapter(adapter).modes.size());
}

HRESULT Direct3D8Object::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  // The order matters: the ordinal is tested before the system is asked for that adapter, since
  // the headless system indexes its list without a check. Modes count from zero, so with 20 modes
  // 19 is the last one accepted.
  if (displayMode == nullptr || adapter >= system_->adapterCount() ||
      mode >= system_->adapter(adapter).modes.size())
    return D3DERR_INVALIDCALL;
  *displayMode = system_->adapter(adapter).modes[mode];
  return D3D_OK;
}

HRESULT Direct3D8Object::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  *displayMode = system_->adapter(adapter).desktop;
  return D3D_OK;
}

HRESULT Direct3D8Object::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                         D3DFORMAT backBufferFormat, BOOL windowed) {
  // An ordinal out of range is a mistake in the call, while a type other than HAL is merely not on
  // offer; the ordinal is tested first, so it decides the code when both are wrong. The checks
  // below follow the same order.
  if (adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const AdapterDescription& a = system_->adapter(adapter);
  if (!listed(a.renderTargetFormats, displayFormat) || !listed(a.renderTargetFormats, backBufferFormat))
    return D3DERR_NOTAVAILABLE;
  // Only windowed use needs a capability; full screen is decided by the formats alone.
  if (windowed && !(a.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8Object::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                           D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const AdapterDescription& a = system_->adapter(adapter);
  if (!listed(a.renderTargetFormats, adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Usage goes before the resource type, so a depth-stencil texture is looked up among the depth
  // formats and not the texture formats. If both usage flags are set, the depth list decides.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return listed(a.depthFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_RENDERTARGET)
    return listed(a.renderTargetFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  switch (resourceType) {
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_SURFACE:
      return listed(a.textureFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_CUBETEXTURE:
      // Needs the cube map capability as well as the format, so a test can remove either to make
      // cube textures unavailable.
      return (a.caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) && listed(a.textureFormats, checkFormat)
                 ? D3D_OK
                 : D3DERR_NOTAVAILABLE;
    // Buffers have no pixel format to look up, so checkFormat is ignored for them.
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER:
      return D3D_OK;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT Direct3D8Object::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                                    BOOL windowed, D3DMULTISAMPLE_TYPE multiSample) {
  if (adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  // No multisampling is accepted before the other tests, so it succeeds for windowed use and for a
  // surface format that is not listed.
  if (multiSample == D3DMULTISAMPLE_NONE) return D3D_OK;
  const AdapterDescription& a = system_->adapter(adapter);
  // Real multisampling is full-screen only here, for render target and depth formats alike.
  if (windowed || (!listed(a.renderTargetFormats, surfaceFormat) && !listed(a.depthFormats, surfaceFormat)))
    return D3DERR_NOTAVAILABLE;
  return std::find(a.multiSampleTypes.begin(), a.multiSampleTypes.end(), multiSample) != a.multiSampleTypes.end()
             ? D3D_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8Object::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const AdapterDescription& a = system_->adapter(adapter);
  // Looks at each format by itself: every listed depth format is taken to go with every listed
  // render target, with no comparison of their bit depths.
  if (!listed(a.renderTargetFormats, adapterFormat) || !listed(a.renderTargetFormats, renderTargetFormat) ||
      !listed(a.depthFormats, depthStencilFormat))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8Object::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (caps == nullptr || adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  *caps = system_->adapter(adapter).caps;
  // Stamped on the caller's copy, because the stored capabilities need not carry the ordinal asked
  // for: the headless description says 0 wherever it stands in the list.
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->AdapterOrdinal = adapter;
  return D3D_OK;
}

HRESULT Direct3D8Object::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviourFlags,
                                      D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  if (device == nullptr || params == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // The output pointer is already null here, so the failures from this line on leave the caller
  // with a null device.
  if (adapter >= system_->adapterCount()) return D3DERR_INVALIDCALL;
  // The ordinal is known to be good by now, so only the device type can fail this test.
  if (!validAdapter(adapter, type)) return D3DERR_NOTAVAILABLE;
  const AdapterDescription& a = system_->adapter(adapter);
  // The three flags exclude one another. Masking drops the unrelated flags, and the comparison
  // then refuses none as well as two at once, since a combination equals no single flag.
  const DWORD processing = behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  // Mixed processing needs the hardware too, so only pure software processing is open to an
  // adapter without transform and lighting.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(a.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
    return D3DERR_INVALIDCALL;
  if (FAILED(Device::checkPresentParameters(a, *params))) return D3DERR_INVALIDCALL;
  // Written into the caller's structure, so the application sees the count in use, also when a
  // later step fails. It comes after the check, which therefore sees the zero as passed.
  if (params->BackBufferCount == 0) params->BackBufferCount = 1;

  HRESULT hr = D3D_OK;
  std::unique_ptr<DeviceBackEnd> backEnd = system_->createDevice(adapter, type, &hr);
  // A system that returns no back end but reports success is turned into D3DERR_NOTAVAILABLE;
  // otherwise the caller would get D3D_OK with a null device.
  if (!backEnd) return FAILED(hr) ? hr : D3DERR_NOTAVAILABLE;
  // The device now owns the back end and holds one reference, which becomes the application's if
  // open succeeds.
  auto* made = new Device(this, adapter, a, behaviourFlags, std::move(backEnd));
  hr = made->open(*params);
  if (FAILED(hr)) {
    // Drops that single reference and with it the device and its back end; hr was saved before, so
    // the reason still reaches the caller.
    made->Release();
    return hr;
  }
  *device = made;
  return D3D_OK;
}

}  // namespace d3d8

extern "C" IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  // A program built against a different SDK version gets null before any back end is consulted.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  d3d8::SystemBackEnd& system = d3d8::systemBackEnd();
  if (!system.available()) return nullptr;
  // Returned with one reference, which the caller gives back through Release. The back end chosen
  // here stays with the object for its whole life.
  return new d3d8::Direct3D8Object(&system);
}
