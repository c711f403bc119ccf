/*
 * Wraps a block of frame bytes and its start and end times as a reference-counted IMediaSample.
 * The bytes are moved in at construction and are not resized afterwards.
 */
#pragma once
// One decoded frame handed to a renderer: the sample owns its bytes.
#include "platform/com/ComObject.h"
#include "platform/dshow/DShow.h"

#include <cstdint>
#include <vector>

namespace platform::dshow {

class MediaSample final : public IMediaSample, public com::CountedObject {
 public:
  MediaSample(std::vector<std::uint8_t> bytes, REFERENCE_TIME start, REFERENCE_TIME end)
      : bytes_(std::move(bytes)), start_(start), end_(end) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    // The out pointer is cleared before the interface is checked, so a refused request leaves null
    // behind.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMediaSample) return E_NOINTERFACE;
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }

  // Lends the sample's own storage: the pointer is good only while the caller holds a reference on
  // the sample.
  HRESULT GetPointer(BYTE** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = bytes_.data();
    return S_OK;
  }
  LONG GetSize() override { return static_cast<LONG>(bytes_.size()); }
  // The vector holds nothing but payload, so the used length equals the buffer size.
  LONG GetActualDataLength() override { return static_cast<LONG>(bytes_.size()); }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (!start || !end) return E_POINTER;
    *start = start_;
    *end = end_;
    return S_OK;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  REFERENCE_TIME start_, end_;
};

}  // namespace platform::dshow
