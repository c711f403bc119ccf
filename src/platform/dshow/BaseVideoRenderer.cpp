/*
 * Media types own a malloc'd copy of their format block, and a renderer filter owns one input pin
 * that has no reference count of its own. An upstream pin offers a type through ReceiveConnection,
 * the derived class judges it, and later samples go through Receive to DoRenderSample on the
 * caller's thread. The pin's mutex guards the connection pointer, and the filter's count alone
 * decides when both objects die.
 */
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/PinEnumerator.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

// ---- CMediaType ----

CMediaType::CMediaType() : AM_MEDIA_TYPE{} { bFixedSizeSamples = TRUE; lSampleSize = 1; }

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) : AM_MEDIA_TYPE{} { assign(type); }

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE{} { assign(other); }

CMediaType& CMediaType::operator=(const CMediaType& other) {
  // Assigning to itself would free the block before copying it.
  if (this != &other) {
    freeFormat();
    assign(other);
  }
  return *this;
}

CMediaType::~CMediaType() { freeFormat(); }

// The old block is freed first, so format must not point into it. Length 0 leaves no block, and a
// failed allocation returns false, also with no block.
bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
  freeFormat();
  if (length == 0) return true;
  pbFormat = static_cast<BYTE*>(std::malloc(length));
  if (!pbFormat) return false;
  std::memcpy(pbFormat, format, length);
  cbFormat = length;
  return true;
}

// Overwrites pbFormat without freeing it, so the object must not own a block at this point. The
// source's pointer is cleared at once so that two types do not free the same memory.
void CMediaType::assign(const AM_MEDIA_TYPE& type) {
  static_cast<AM_MEDIA_TYPE&>(*this) = type;
  pbFormat = nullptr;
  cbFormat = 0;
  pUnk = nullptr;  // no format object is carried across
  if (type.pbFormat && type.cbFormat) SetFormat(type.pbFormat, type.cbFormat);
}

void CMediaType::freeFormat() {
  std::free(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

// ---- the input pin ----

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Lives inside its filter and counts its references on it, so a pin held by anyone keeps
// the filter alive.
class CBaseVideoRenderer::InputPin final : public IPin, public IMemInputPin {
 public:
  explicit InputPin(CBaseVideoRenderer* owner) : owner_(owner) {}
  ~InputPin() { Disconnect(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Both bases derive from IUnknown; answering it through IPin gives callers one stable identity
    // pointer.
    if (riid == IID_IUnknown || riid == IID_IPin) {
      *object = static_cast<IPin*>(this);
    } else if (riid == IID_IMemInputPin) {
      *object = static_cast<IMemInputPin*>(this);
    } else {
      return E_NOINTERFACE;
    }
    owner_->AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  // Only an exact S_OK from CheckMediaType accepts, so S_FALSE refuses. connected_ is set last,
  // which leaves the pin free after a refusal. Both owner calls run under mutex_, so they must not
  // call IsConnected, which locks it again.
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
    if (!connector || !type) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    const CMediaType offered(*type);
    if (owner_->CheckMediaType(&offered) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    const HRESULT set = owner_->SetMediaType(&offered);
    if (FAILED(set)) return set;
    connected_ = connector;
    connected_->AddRef();
    return S_OK;
  }
  HRESULT Disconnect() override {
    IPin* previous = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      previous = connected_;
      connected_ = nullptr;
    }
    if (!previous) return S_FALSE;
    // Released outside the lock, since giving up a last reference may tear down the other end.
    previous->Release();
    return S_OK;
  }
  HRESULT ConnectedTo(IPin** pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *pin = connected_;
    if (!connected_) return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
  }
  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    if (!direction) return E_POINTER;
    *direction = PINDIR_INPUT;
    return S_OK;
  }

  HRESULT Receive(IMediaSample* sample) override {
    if (!sample) return E_POINTER;
    if (!isConnected()) return VFW_E_NOT_CONNECTED;
    // The lock is no longer held here, so rendering does not block other calls on the pin.
    return owner_->DoRenderSample(sample);
  }

  bool isConnected() {
    std::lock_guard<std::mutex> guard(mutex_);
    return connected_ != nullptr;
  }

 private:
  CBaseVideoRenderer* owner_;
  std::mutex mutex_;
  IPin* connected_ = nullptr;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// ---- CBaseVideoRenderer ----

CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID renderClass, const char* name, LPUNKNOWN outer, HRESULT* result)
    : clsid_(renderClass), name_(name ? name : ""), pin_(new InputPin(this)) {
  // The result is written only on failure, so the caller must set it to S_OK beforehand.
  if (result && outer) *result = CLASS_E_NOAGGREGATION;
}

CBaseVideoRenderer::~CBaseVideoRenderer() { delete pin_; }

HRESULT CBaseVideoRenderer::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IBaseFilter) return E_NOINTERFACE;
  *object = static_cast<IBaseFilter*>(this);
  AddRef();
  return S_OK;
}

ULONG CBaseVideoRenderer::AddRef() { return ++references_; }

ULONG CBaseVideoRenderer::Release() {
  // Kept in a local because the object may be gone by the return.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CBaseVideoRenderer::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT CBaseVideoRenderer::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new platform::dshow::PinEnumerator({static_cast<IPin*>(pin_)});
  return S_OK;
}

HRESULT CBaseVideoRenderer::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  if (std::u16string_view(id) != u"In") return VFW_E_NOT_FOUND;
  *pin = pin_;
  pin_->AddRef();
  return S_OK;
}

HRESULT CBaseVideoRenderer::JoinFilterGraph(IFilterGraph*, LPCWSTR) { return S_OK; }

HRESULT CBaseVideoRenderer::SetMediaType(const CMediaType*) { return S_OK; }

bool CBaseVideoRenderer::IsConnected() const { return pin_->isConnected(); }
