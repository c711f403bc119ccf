// The filter graph: a sound file played through a buffer of the DirectSound substitute
// (RenderFile), or a movie's source filter whose pins are rendered to a renderer filter
// and the sound output, timed by the movie's streaming thread; graph events queue
// behind a waitable event handle.
#include "platform/com/ComObject.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/dshow/AudioDecoder.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/MovieSource.h"
#include "platform/dshow/MovieStreamer.h"
#include "platform/win32/PathMap.h"
#include "platform/win32/Win32Kernel.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::dshow {

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 2;
constexpr int FRAME_BYTES = CHANNELS * 2;
constexpr LONGLONG UNITS_PER_SECOND = 10000000;

// Outlives the graph while the mixer may still post an end of play.
class EventQueue {
 public:
  // Manual reset and initially unsignalled, so the handle stays signalled until take resets it.
  EventQueue() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~EventQueue() { CloseHandle(handle_); }
  HANDLE handle() const { return handle_; }
  // Pushes and signals under the same lock that take uses to empty and reset; otherwise a reset
  // could wipe out the signal for an event that had just arrived.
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

// Encodes each 16-bit unit on its own: below 0x80 as one byte, below 0x800 as two, otherwise as
// three. U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). The argument must not be null.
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

// The interfaces are views of the same state, guarded by mutex_. Public methods that touch it take
// the lock and then call the private helpers, which expect it to be held and must not lock again,
// as std::mutex is not recursive. A graph plays either one sound file, through buffer_ alone, or
// one movie, through movie_ with buffer_ as its optional sound. End-of-play callbacks touch only
// the event queue, which has its own lock, so they do not wait for the graph.
class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEventEx,
                          public IMediaSeeking,
                          public IMediaPosition,
                          public IBasicAudio,
                          public com::CountedObject {
 public:
  FilterGraph() : events_(std::make_shared<EventQueue>()) {}

  // The interfaces share no single IUnknown subobject, so each needs its own cast, and IUnknown is
  // answered through IGraphBuilder to keep identity comparisons valid.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IGraphBuilder || riid == IID_IFilterGraph) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (riid == IID_IMediaControl) {
      *object = static_cast<IMediaControl*>(this);
    } else if (riid == IID_IMediaEventEx || riid == IID_IMediaEvent) {
      *object = static_cast<IMediaEventEx*>(this);
    } else if (riid == IID_IMediaSeeking) {
      *object = static_cast<IMediaSeeking*>(this);
    } else if (riid == IID_IMediaPosition) {
      *object = static_cast<IMediaPosition*>(this);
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
    // A graph takes one source of play, so a second RenderFile, or one after AddSourceFilter,
    // fails before anything is decoded.
    if (buffer_ || movie_) return VFW_E_WRONG_STATE;
    std::vector<std::uint8_t> pcm;
    switch (decodeAudioFile(platform::hostPath(narrow(file)), RATE, CHANNELS, &pcm)) {
      case DecodeResult::NotFound:
        return VFW_E_NOT_FOUND;
      case DecodeResult::Undecodable:
        return VFW_E_UNSUPPORTED_STREAM;
      case DecodeResult::Ok:
        break;
    }
    if (!makeSoundBuffer(pcm)) return VFW_E_CANNOT_RENDER;
    // The callback holds the queue weakly: locking it keeps it alive for the one post, and after
    // the graph has gone the callback does nothing.
    std::weak_ptr<EventQueue> queue = events_;
    dsound::setEndCallback(buffer_, [queue]() {
      if (auto q = queue.lock()) q->post(EC_COMPLETE, S_OK, 0);
    });
    return S_OK;
  }

  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    return addFilterLocked(filter, name);
  }

  HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override {
    if (!file || !filter) return E_POINTER;
    *filter = nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    // One movie per graph, and not beside a rendered sound file.
    if (buffer_ || movie_) return VFW_E_WRONG_STATE;
    const std::string path = platform::hostPath(narrow(file));
    MovieInfo info;
    switch (probeMovie(path, &info)) {
      case ProbeResult::NotFound:
        return VFW_E_NOT_FOUND;
      case ProbeResult::Undecodable:
        return VFW_E_UNKNOWN_FILE_TYPE;
      case ProbeResult::Ok:
        break;
    }
    auto* source = new MovieSource(path, info);
    const HRESULT added = addFilterLocked(source, name);
    // No caller will get the source, so the creation reference is given up here.
    if (FAILED(added)) {
      source->Release();
      return added;
    }
    std::weak_ptr<EventQueue> queue = events_;
    movie_ = std::make_unique<MovieStreamer>(info.duration, [queue]() {
      if (auto q = queue.lock()) q->post(EC_COMPLETE, S_OK, 0);
    });
    source_ = source;
    *filter = source;  // the creation reference is the caller's
    return S_OK;
  }

  HRESULT Render(IPin* output) override {
    if (!output) return E_POINTER;
    // A pin of some other class casts to null, and one from another graph's source has a different
    // owner; both are refused below.
    auto* pin = dynamic_cast<SourcePin*>(output);
    std::lock_guard<std::mutex> guard(mutex_);
    if (!pin || pin->owner() != source_) return VFW_E_CANNOT_RENDER;
    if (pin->isConnected()) return VFW_E_ALREADY_CONNECTED;
    if (state_ != State_Stopped) return VFW_E_WRONG_STATE;
    if (pin->kind() == SourcePin::Kind::Audio) {
      std::vector<std::uint8_t> pcm;
      // The movie's sound is decoded whole from the same file. It gets no end callback, unlike in
      // RenderFile, since the streamer already posts EC_COMPLETE and the program would otherwise
      // see two.
      if (decodeAudioFile(source_->hostPath(), RATE, CHANNELS, &pcm) != DecodeResult::Ok || !makeSoundBuffer(pcm)) {
        return VFW_E_CANNOT_RENDER;
      }
      pin->setConnection(nullptr);
      return S_OK;
    }
    return connectVideoLocked(pin);
  }

  HRESULT Run() override {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State_Running;
    if (buffer_) buffer_->Play(0, 0, 0);
    if (movie_) movie_->run();
    return S_OK;
  }
  HRESULT Pause() override {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State_Paused;
    // DirectSound keeps the play cursor on Stop, so Run carries on from the same place.
    if (buffer_) buffer_->Stop();
    if (movie_) movie_->pause();
    return S_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> guard(mutex_);
    state_ = State_Stopped;
    if (buffer_) buffer_->Stop();
    if (movie_) movie_->stop();
    return S_OK;
  }
  // State changes are recorded at once, so there is nothing to wait for and the timeout goes
  // unused.
  HRESULT GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *state = state_;
    return S_OK;
  }

  // The handle stays the queue's own: callers may wait on it but must not close it.
  HRESULT GetEventHandle(OAEVENT* event) override {
    if (!event) return E_POINTER;
    *event = reinterpret_cast<OAEVENT>(events_->handle());
    return S_OK;
  }
  HRESULT GetEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG timeoutMs) override {
    if (!code || !p1 || !p2) return E_POINTER;
    // Tries the queue first, so a waiting event is returned even with a timeout of 0. mutex_ is
    // not held during the wait, so other threads can still control the graph. A timeout of -1
    // becomes 0xFFFFFFFF, the Win32 INFINITE. If another caller takes the event first, the second
    // take fails and the result is E_ABORT.
    if (events_->take(code, p1, p2)) return S_OK;
    if (timeoutMs != 0 && WaitForSingleObject(events_->handle(), static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0 &&
        events_->take(code, p1, p2)) {
      return S_OK;
    }
    return E_ABORT;
  }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  // Only the positioning bits of currentFlags count. Absolute takes the given value as the target;
  // relative and incremental both add it to the present position. At 30,000,000 units, a relative
  // -50,000,000 gives -20,000,000, which is raised to 0.
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
    const DWORD positioning = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (positioning == AM_SEEKING_NoPositioning) return S_OK;
    if (!current) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!buffer_ && !movie_) return VFW_E_WRONG_STATE;
    LONGLONG target = *current;
    if (positioning != AM_SEEKING_AbsolutePositioning) target += positionLocked();
    seekLocked(std::max<LONGLONG>(0, target));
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
    *duration = durationLocked();
    return S_OK;
  }

  HRESULT get_Duration(REFTIME* length) override {
    if (!length) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *length = static_cast<REFTIME>(durationLocked()) / UNITS_PER_SECOND;
    return S_OK;
  }
  HRESULT put_CurrentPosition(REFTIME time) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!buffer_ && !movie_) return VFW_E_WRONG_STATE;
    if (!(time > 0)) time = 0;  // NaN too
    const double units = time * UNITS_PER_SECOND;
    // Converting a double beyond the LONGLONG range, about 9.22e18, is undefined, so larger values
    // are replaced by the duration. 2.5 seconds gives 25,000,000 units.
    seekLocked(units < 9.0e18 ? static_cast<LONGLONG>(units) : durationLocked());
    return S_OK;
  }
  HRESULT get_CurrentPosition(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *time = static_cast<REFTIME>(positionLocked()) / UNITS_PER_SECOND;
    return S_OK;
  }

  HRESULT put_Volume(LONG volume) override {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    // Kept even without a buffer: makeSoundBuffer applies it when one is made later.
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
    // The streaming thread goes first: it pushes into a renderer the graph still holds.
    movie_.reset();
    if (buffer_) {
      buffer_->Stop();
      dsound::setEndCallback(buffer_, nullptr);
      buffer_->Release();
    }
    // Connections hold the filters at both ends: drop them before the filters go.
    for (auto& [name, filter] : filters_) {
      IEnumPins* pins = nullptr;
      if (FAILED(filter->EnumPins(&pins)) || !pins) continue;
      IPin* pin = nullptr;
      while (pins->Next(1, &pin, nullptr) == S_OK) {
        pin->Disconnect();
        pin->Release();
      }
      pins->Release();
    }
    for (auto& [name, filter] : filters_) {
      // A filter holds no reference on the graph, so it is told to forget it while the graph still
      // exists.
      filter->JoinFilterGraph(nullptr, nullptr);
      filter->Release();
    }
  }

  // Changes nothing until the whole list has been checked, so a refusal has no effect. The pointer
  // test catches one filter added twice, even under another name; a null or empty name is not
  // compared, so several filters can go unnamed.
  HRESULT addFilterLocked(IBaseFilter* filter, LPCWSTR name) {
    std::u16string text = name ? std::u16string(name) : std::u16string();
    for (const auto& entry : filters_) {
      if (entry.second == filter) return VFW_E_WRONG_STATE;  // already in the graph
      if (!text.empty() && entry.first == text) return VFW_E_DUPLICATE_NAME;
    }
    filter->AddRef();
    filters_.emplace_back(std::move(text), filter);
    filter->JoinFilterGraph(this, name);
    return S_OK;
  }

  // The first free input pin of another filter that takes the RGB24 frames.
  HRESULT connectVideoLocked(SourcePin* pin) {
    VIDEOINFOHEADER format;
    const AM_MEDIA_TYPE type = source_->videoType(&format);
    for (auto& [name, filter] : filters_) {
      if (filter == source_) continue;
      IEnumPins* pins = nullptr;
      if (FAILED(filter->EnumPins(&pins)) || !pins) continue;
      IPin* input = nullptr;
      bool connected = false;
      while (!connected && pins->Next(1, &input, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_OUTPUT;
        IMemInputPin* receiver = nullptr;
        if (SUCCEEDED(input->QueryDirection(&direction)) && direction == PINDIR_INPUT &&
            SUCCEEDED(input->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&receiver)))) {
          // The input pin decides first; only then is the output pin told and the streamer given
          // its decoder and receiver, so a refusal leaves both untouched and the search goes on.
          if (input->ReceiveConnection(pin, &type) == S_OK) {
            pin->setConnection(input);
            const MovieInfo& info = source_->info();
            movie_->setVideo(std::make_unique<VideoDecoder>(source_->hostPath(), info.width, info.height), receiver);
            connected = true;
          }
          receiver->Release();
        }
        input->Release();
      }
      pins->Release();
      if (connected) return S_OK;
    }
    return VFW_E_CANNOT_RENDER;
  }

  // Builds the buffer already filled and at the current volume, and stores it in buffer_ only
  // after creation has succeeded, so a failure leaves the graph as it was.
  bool makeSoundBuffer(const std::vector<std::uint8_t>& pcm) {
    WAVEFORMATEX format{WAVE_FORMAT_PCM, CHANNELS, RATE, RATE * FRAME_BYTES, FRAME_BYTES, 16, 0};
    // At least one frame, which keeps bytes_ - FRAME_BYTES in seekLocked from dropping below zero.
    const DWORD bytes = static_cast<DWORD>(std::max<std::size_t>(pcm.size(), FRAME_BYTES));
    IDirectSoundBuffer* buffer = nullptr;
    // Volume control has to be requested at creation for SetVolume to work on the buffer.
    if (FAILED(dsound::createStandaloneBuffer(format, bytes, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2, &buffer))) {
      return false;
    }
    void* part = nullptr;
    DWORD size = 0;
    buffer->Lock(0, 0, &part, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    std::copy(pcm.begin(), pcm.end(), static_cast<std::uint8_t*>(part));
    buffer->Unlock(part, size, nullptr, 0);
    buffer->SetVolume(volume_);
    buffer_ = buffer;
    bytes_ = bytes;
    return true;
  }

  // A movie's own length wins over that of its sound. For a sound file, 882,000 bytes are 220,500
  // frames, and 220,500 * 10,000,000 / 44,100 gives 50,000,000 units, or 5 seconds. With neither,
  // bytes_ is 0 and so is the result.
  LONGLONG durationLocked() const {
    if (movie_) return movie_->duration();
    return static_cast<LONGLONG>(bytes_ / FRAME_BYTES) * UNITS_PER_SECOND / RATE;
  }

  LONGLONG positionLocked() {
    if (movie_) return movie_->position();
    if (!buffer_) return 0;
    DWORD play = 0;
    buffer_->GetCurrentPosition(&play, nullptr);
    return static_cast<LONGLONG>(play / FRAME_BYTES) * UNITS_PER_SECOND / RATE;
  }

  // A movie and its sound are both moved, so that they stay in step. For the buffer, 10,000,000
  // units become 44,100 frames and byte 176,400; multiplying whole frames keeps the offset
  // aligned, and the min keeps it at or before the last frame.
  void seekLocked(LONGLONG target) {
    if (movie_) movie_->seek(target);
    if (!buffer_) return;
    const LONGLONG frames = target * RATE / UNITS_PER_SECOND;
    const LONGLONG byte = std::min<LONGLONG>(frames * FRAME_BYTES, bytes_ - FRAME_BYTES);
    buffer_->SetCurrentPosition(static_cast<DWORD>(byte));
    // A graph that ran to its end plays on from the new position.
    DWORD status = 0;
    buffer_->GetStatus(&status);
    // Only a running graph restarts: a seek while paused or stopped just moves the cursor.
    if (state_ == State_Running && !(status & DSBSTATUS_PLAYING)) buffer_->Play(0, 0, 0);
  }

  std::mutex mutex_;
  std::shared_ptr<EventQueue> events_;
  std::vector<std::pair<std::u16string, IBaseFilter*>> filters_;  // each holds a reference
  MovieSource* source_ = nullptr;                                 // one of filters_
  std::unique_ptr<MovieStreamer> movie_;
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
    // Drops the creation reference: after a successful query the caller's pointer holds the graph,
    // after a failed one this deletes it.
    graph->Release();
    return result;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

IClassFactory* filterGraphClassFactory() {
  // Built on the first call; C++ guarantees a single construction even if several threads arrive
  // together.
  static FilterGraphFactory factory;
  return &factory;
}

}  // namespace platform::dshow
