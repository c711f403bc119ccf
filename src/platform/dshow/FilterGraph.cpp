// The filter graph: one decoded file played through a buffer of the DirectSound
// substitute, with a queue of graph events behind a waitable event handle.
#include "platform/com/ComObject.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/dshow/AudioDecoder.h"
#include "platform/dshow/DShow.h"
#include "platform/win32/PathMap.h"
#include "platform/win32/Win32Kernel.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace platform::dshow {

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 2;
constexpr int FRAME_BYTES = CHANNELS * 2;
constexpr LONGLONG UNITS_PER_SECOND = 10000000;

// Outlives the graph while the mixer may still post an end of play.
class EventQueue {
 public:
  EventQueue() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~EventQueue() { CloseHandle(handle_); }
  HANDLE handle() const { return handle_; }
  void post(LONG code, LONG_PTR p1, LONG_PTR p2) {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.push_back({code, p1, p2});
    SetEvent(handle_);
  }
  bool take(LONG* code, LONG_PTR* p1, LONG_PTR* p2) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (events_.empty()) {
      ResetEvent(handle_);
      return false;
    }
    const Event e = events_.front();
    events_.pop_front();
    *code = e.code;
    *p1 = e.p1;
    *p2 = e.p2;
    if (events_.empty()) ResetEvent(handle_);
    return true;
  }

 private:
  struct Event {
    LONG code;
    LONG_PTR p1, p2;
  };
  HANDLE handle_;
  std::mutex mutex_;
  std::deque<Event> events_;
};

std::string narrow(LPCWSTR wide) {
  std::string out;
  for (; *wide; ++wide) {
    const char16_t c = *wide;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEventEx,
                          public IMediaSeeking,
                          public IBasicAudio,
                          public com::CountedObject {
 public:
  FilterGraph() : events_(std::make_shared<EventQueue>()) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IGraphBuilder) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (riid == IID_IMediaControl) {
      *object = static_cast<IMediaControl*>(this);
    } else if (riid == IID_IMediaEventEx) {
      *object = static_cast<IMediaEventEx*>(this);
    } else if (riid == IID_IMediaSeeking) {
      *object = static_cast<IMediaSeeking*>(this);
    } else if (riid == IID_IBasicAudio) {
      *object = static_cast<IBasicAudio*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }

  HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
    if (!file || playList) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    if (buffer_) return VFW_E_WRONG_STATE;
    std::vector<std::uint8_t> pcm;
    switch (decodeAudioFile(platform::hostPath(narrow(file)), RATE, CHANNELS, &pcm)) {
      case DecodeResult::NotFound:
        return VFW_E_NOT_FOUND;
      case DecodeResult::Undecodable:
        return VFW_E_UNSUPPORTED_STREAM;
      case DecodeResult::Ok:
        break;
    }
    WAVEFORMATEX format{WAVE_FORMAT_PCM, CHANNELS, RATE, RATE * FRAME_BYTES, FRAME_BYTES, 16, 0};
    const DWORD bytes = static_cast<DWORD>(std::max<std::size_t>(pcm.size(), FRAME_BYTES));
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(dsound::createStandaloneBuffer(format, bytes, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, &buffer))) {
      return VFW_E_CANNOT_RENDER;
    }
    void* part = nullptr;
    DWORD size = 0;
    buffer->Lock(0, 0, &part, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    std::copy(pcm.begin(), pcm.end(), static_cast<std::uint8_t*>(part));
    buffer->Unlock(part, size, nullptr, 0);
    buffer->SetVolume(volume_);
    std::weak_ptr<EventQueue> queue = events_;
    dsound::setEndCallback(buffer, [queue]() {
      if (auto q = queue.lock()) q->post(EC_COMPLETE, S_OK, 0);
    });
    buffer_ = buffer;
    bytes_ = bytes;
    return S_OK;
  }

  HRESULT Run() override {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State_Running;
    if (buffer_) buffer_->Play(0, 0, 0);
    return S_OK;
  }
  HRESULT Pause() override {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State_Paused;
    if (buffer_) buffer_->Stop();
    return S_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State_Stopped;
    if (buffer_) buffer_->Stop();
    return S_OK;
  }
  HRESULT GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *state = state_;
    return S_OK;
  }

  HRESULT GetEventHandle(OAEVENT* event) override {
    if (!event) return E_POINTER;
    *event = reinterpret_cast<OAEVENT>(events_->handle());
    return S_OK;
  }
  HRESULT GetEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG timeoutMs) override {
    if (!code || !p1 || !p2) return E_POINTER;
    if (events_->take(code, p1, p2)) return S_OK;
    if (timeoutMs != 0 && WaitForSingleObject(events_->handle(), static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0 &&
        events_->take(code, p1, p2)) {
      return S_OK;
    }
    return E_ABORT;
  }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
    const DWORD positioning = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (positioning == AM_SEEKING_NoPositioning) return S_OK;
    if (!current) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!buffer_) return VFW_E_WRONG_STATE;
    LONGLONG target = *current;
    if (positioning != AM_SEEKING_AbsolutePositioning) target += positionLocked();
    const LONGLONG frames = std::max<LONGLONG>(0, target) * RATE / UNITS_PER_SECOND;
    const LONGLONG byte = std::min<LONGLONG>(frames * FRAME_BYTES, bytes_ - FRAME_BYTES);
    buffer_->SetCurrentPosition(static_cast<DWORD>(byte));
    // A graph that ran to its end plays on from the new position.
    DWORD status = 0;
    buffer_->GetStatus(&status);
    if (state_ == State_Running && !(status & DSBSTATUS_PLAYING)) buffer_->Play(0, 0, 0);
    return S_OK;
  }
  HRESULT GetCurrentPosition(LONGLONG* current) override {
    if (!current) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *current = positionLocked();
    return S_OK;
  }
  HRESULT GetDuration(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *duration = static_cast<LONGLONG>(bytes_ / FRAME_BYTES) * UNITS_PER_SECOND / RATE;
    return S_OK;
  }

  HRESULT put_Volume(LONG volume) override {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    volume_ = volume;
    if (buffer_) buffer_->SetVolume(volume);
    return S_OK;
  }
  HRESULT get_Volume(LONG* volume) override {
    if (!volume) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *volume = volume_;
    return S_OK;
  }

 private:
  ~FilterGraph() override {
    if (buffer_) {
      buffer_->Stop();
      dsound::setEndCallback(buffer_, nullptr);
      buffer_->Release();
    }
  }
  LONGLONG positionLocked() {
    if (!buffer_) return 0;
    DWORD play = 0;
    buffer_->GetCurrentPosition(&play, nullptr);
    return static_cast<LONGLONG>(play / FRAME_BYTES) * UNITS_PER_SECOND / RATE;
  }

  std::mutex mutex_;
  std::shared_ptr<EventQueue> events_;
  IDirectSoundBuffer* buffer_ = nullptr;
  DWORD bytes_ = 0;
  LONG volume_ = 0;
  OAFilterState state_ = State_Stopped;
};

class FilterGraphFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // lives as long as the process
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* graph = new FilterGraph;
    const HRESULT result = graph->QueryInterface(riid, object);
    graph->Release();
    return result;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

IClassFactory* filterGraphClassFactory() {
  static FilterGraphFactory factory;
  return &factory;
}

}  // namespace platform::dshow
