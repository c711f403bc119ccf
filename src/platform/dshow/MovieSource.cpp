/*
 * Presents a movie file as a filter with up to two output pins, built from the MovieInfo given at
 * construction. The pins are parts of the filter: they forward their reference counts to it and
 * are destroyed with it. Callers reach them through EnumPins or FindPin, and the graph records
 * what a pin is joined to with setConnection. A connection to another pin holds a reference until
 * Disconnect, while one to the sound output is only a flag.
 */
#include "platform/dshow/MovieSource.h"
#include "platform/dshow/PinEnumerator.h"

#include <string_view>

namespace platform::dshow {

// An id of this substitute's own: the class of the movie source filter.
static const CLSID CLSID_MovieSource = {0x6A2F0C51, 0x93B4, 0x4C1E, {0x8E, 0x2D, 0x51, 0x0B, 0x7C, 0x43, 0xA9, 0x16}};

HRESULT SourcePin::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IPin) return E_NOINTERFACE;
  *object = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}
// The pin has no count of its own. A reference on it keeps the whole filter alive, so a pin
// pointer cannot outlive its owner while the reference is held.
ULONG SourcePin::AddRef() { return owner_->AddRef(); }
ULONG SourcePin::Release() { return owner_->Release(); }

HRESULT SourcePin::Disconnect() {
  toSoundOutput_ = false;
  // A pin joined to the sound output has no peer to release, so it returns S_FALSE although its
  // flag was just cleared.
  if (!connected_) return S_FALSE;
  IPin* previous = connected_;
  // Cleared before the release, because Release may run other code that should already see this
  // pin as unconnected.
  connected_ = nullptr;
  previous->Release();
  return S_OK;
}

HRESULT SourcePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = connected_;
  // A pin joined to the sound output ends here too, although isConnected() is true for it.
  if (!connected_) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

HRESULT SourcePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = PINDIR_OUTPUT;
  return S_OK;
}

void SourcePin::setConnection(IPin* input) {
  if (input) {
    input->AddRef();
    connected_ = input;
  } else {
    toSoundOutput_ = true;
  }
}

// The pins get a plain back pointer; a counted one would make the filter hold itself and never be
// destroyed.
MovieSource::MovieSource(std::string hostPath, const MovieInfo& info) : path_(std::move(hostPath)), info_(info) {
  if (info_.hasVideo) video_ = std::make_unique<SourcePin>(this, SourcePin::Kind::Video);
  if (info_.hasAudio) audio_ = std::make_unique<SourcePin>(this, SourcePin::Kind::Audio);
}

MovieSource::~MovieSource() = default;

HRESULT MovieSource::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IBaseFilter) return E_NOINTERFACE;
  *object = static_cast<IBaseFilter*>(this);
  AddRef();
  return S_OK;
}

HRESULT MovieSource::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_MovieSource;
  return S_OK;
}

HRESULT MovieSource::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  // The list holds bare pointers; PinEnumerator takes the references, and through them it keeps
  // this filter alive.
  std::vector<IPin*> list;
  if (video_) list.push_back(video_.get());
  if (audio_) list.push_back(audio_.get());
  *pins = new PinEnumerator(std::move(list));
  return S_OK;
}

HRESULT MovieSource::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  const std::u16string_view name(id);
  // The comparison is exact, case included. A stream the movie lacks has no pin, so its name falls
  // through to VFW_E_NOT_FOUND.
  if (name == u"Video" && video_) *pin = video_.get();
  if (name == u"Audio" && audio_) *pin = audio_.get();
  if (!*pin) return VFW_E_NOT_FOUND;
  (*pin)->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE MovieSource::videoType(VIDEOINFOHEADER* format) const {
  *format = VIDEOINFOHEADER{};
  const LONG pitch = rgb24Pitch(info_.width);
  format->rcSource = {0, 0, info_.width, info_.height};
  format->rcTarget = format->rcSource;
  format->AvgTimePerFrame = info_.frameTime;
  BITMAPINFOHEADER& bmi = format->bmiHeader;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = info_.width;
  // A positive height marks the rows as bottom-up.
  bmi.biHeight = info_.height;
  bmi.biPlanes = 1;
  bmi.biBitCount = 24;
  bmi.biCompression = BI_RGB;
  bmi.biSizeImage = static_cast<DWORD>(pitch * info_.height);
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_RGB24;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = bmi.biSizeImage;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof(VIDEOINFOHEADER);
  // The type borrows the caller's header instead of allocating one, so it is valid only as long as
  // that header, and its format block must not be freed.
  type.pbFormat = reinterpret_cast<BYTE*>(format);
  return type;
}

// The pins' destructors disconnect as well, but they run only once the filter's count reaches
// zero, which a peer holding this filter would prevent. Calling this breaks such a cycle.
void MovieSource::disconnectAll() {
  if (video_) video_->Disconnect();
  if (audio_) audio_->Disconnect();
}

}  // namespace platform::dshow
