#pragma once
// IEnumPins over a fixed list of pins: each pin handed out carries a reference for the
// caller; the enumerator holds one on each pin while it lives.
#include "platform/com/ComObject.h"
#include "platform/dshow/DShow.h"

#include <vector>

namespace platform::dshow {

class PinEnumerator final : public IEnumPins, public com::CountedObject {
 public:
  explicit PinEnumerator(std::vector<IPin*> pins) : pins_(std::move(pins)) {
    for (IPin* p : pins_) p->AddRef();
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IEnumPins) return E_NOINTERFACE;
    *object = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }

  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && next_ < pins_.size()) {
      pins[n] = pins_[next_++];
      pins[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const std::size_t left = pins_.size() - next_;
    next_ += std::min<std::size_t>(left, count);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  ~PinEnumerator() override {
    for (IPin* p : pins_) p->Release();
  }
  std::vector<IPin*> pins_;
  std::size_t next_ = 0;
};

}  // namespace platform::dshow
