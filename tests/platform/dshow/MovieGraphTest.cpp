// Movie graphs: a source filter's pins rendered to a renderer filter of the test, and the
// frames it receives on the virtual clock.
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/DShowControl.h"
#include "platform/dsound/ManualSoundOutput.h"
#include "platform/win32/Win32Clock.h"
#include "support/MovieClips.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace movie_graph_test {

namespace {

// The renderer is made with new, not CoCreateInstance, so this id needs no registration.
const CLSID CLSID_TestRenderer = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// One delivered frame. Start and end are stream times in units of 100 ns, while the clock is in
// milliseconds and includes the virtual clock's starting value.
struct Received {
  std::vector<std::uint8_t> bytes;
  REFERENCE_TIME start, end;
  DWORD clock;  // timeGetTime at delivery
};

// A renderer filter that keeps what the graph gives it. Samples arrive on a streaming thread, so
// the recorded lists are guarded by the mutex. Tests that read them directly do so after
// settleStreams, when no delivery is under way.
class RecordingRenderer final : public CBaseVideoRenderer {
 public:
  RecordingRenderer(HRESULT accept, bool* destroyed)
      : CBaseVideoRenderer(CLSID_TestRenderer, "Recording Renderer", nullptr, &created), accept_(accept),
        destroyed_(destroyed) {}
  // The flag lives in the fixture, so it can still be read after this object is gone.
  ~RecordingRenderer() override { *destroyed_ = true; }

  // The type is stored before the answer is given, so refused offers are recorded as well.
  HRESULT CheckMediaType(const CMediaType* type) override {
    std::lock_guard<std::mutex> guard(mutex);
    offered.push_back(*type);
    return accept_;
  }
  HRESULT SetMediaType(const CMediaType* type) override {
    std::lock_guard<std::mutex> guard(mutex);
    // Copies a whole VIDEOINFOHEADER, so the accepted type must carry a format block at least that
    // long, as FORMAT_VideoInfo types do.
    std::memcpy(&format, type->Format(), sizeof format);
    ++setCount;
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    Received r{};
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The bytes are copied because the sample's buffer is only lent for the length of this call.
    // The record is built before the lock is taken, so the mutex is held just for the push.
    r.bytes.assign(data, data + sample->GetActualDataLength());
    sample->GetTime(&r.start, &r.end);
    r.clock = timeGetTime();
    std::lock_guard<std::mutex> guard(mutex);
    samples.push_back(std::move(r));
    return S_OK;
  }
  std::size_t count() {
    std::lock_guard<std::mutex> guard(mutex);
    return samples.size();
  }

  HRESULT created = E_FAIL;
  std::mutex mutex;
  std::vector<CMediaType> offered;
  VIDEOINFOHEADER format{};
  int setCount = 0;
  std::vector<Received> samples;

 private:
  HRESULT accept_;
  bool* destroyed_;
};

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class MovieGraphTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  dsound_test::ManualSoundOutput sound;
  // Starting at 5000 instead of 0 keeps clock readings apart from stream times: a frame due at 300
  // ms is stamped 5300.
  platform::VirtualClock clock{5000};
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  IMediaPosition* position = nullptr;
  RecordingRenderer* renderer = nullptr;
  bool rendererDestroyed = false;

  void SetUp() override {
    // The virtual clock is put in place before the graph exists, so the graph never runs on real
    // time.
    platform::setClock(&clock);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)), S_OK);
  }
  void TearDown() override {
    // The test's own reference goes first, so that releasing the graph afterwards should destroy
    // the renderer. From here on the pointer serves only as a sign that a renderer was added; the
    // object behind it must not be used.
    if (renderer) renderer->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{position, events, control, graph}) {
      if (u) u->Release();
    }
    if (renderer) {
      EXPECT_TRUE(rendererDestroyed);
    }
    CoUninitialize();
    // The clock is a member of the fixture and dies soon after this, so the platform must stop
    // pointing at it, and only once the graph is gone.
    platform::resetClock();
  }

  // Call this before rendering a video pin: the graph connects the pin to a renderer it already
  // holds and otherwise returns VFW_E_CANNOT_RENDER.
  void addRenderer(HRESULT accept = S_OK) {
    renderer = new RecordingRenderer(accept, &rendererDestroyed);
    // A new filter starts with no references. This one lets the test go on reading the renderer,
    // while AddFilter takes the graph's own.
    renderer->AddRef();  // the test's own
    ASSERT_EQ(graph->AddFilter(renderer, u"TEXTURERENDERER"), S_OK);
  }
  // The caller owns the returned reference; renderAll releases it, and tests that don't use
  // renderAll release it themselves.
  IBaseFilter* addSource(const std::string& file) {
    IBaseFilter* source = nullptr;
    EXPECT_EQ(graph->AddSourceFilter(wide(file).c_str(), u"SOURCE", &source), S_OK);
    return source;
  }
  // Every output pin of the source rendered, as the game does it.
  void renderAll(IBaseFilter* source) {
    IEnumPins* pins = nullptr;
    ASSERT_EQ(source->EnumPins(&pins), S_OK);
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      // The result is ignored, so a pin that cannot be rendered does not keep the others from
      // being tried.
      graph->Render(pin);
      pin->Release();
    }
    pins->Release();
    // Gives up the reference from addSource; the graph keeps the filter alive.
    source->Release();
  }
  // Moves the virtual clock and then waits for the streams to deal with everything now due.
  // Without the wait, frame counts would depend on thread timing.
  void advance(DWORD ms) {
    clock.advance(ms);
    platform::dshow::settleStreams();
  }
  // Empties the event queue, so a second call shows only what was posted since the first.
  std::vector<LONG> takeEvents() {
    std::vector<LONG> codes;
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      codes.push_back(code);
      events->FreeEventParams(code, p1, p2);
    }
    return codes;
  }
};

TEST_F(MovieGraphTest, SourceFiltersComeOnlyFromFilesThatDecode) {
  IBaseFilter* source = nullptr;
  EXPECT_EQ(graph->AddSourceFilter(u"missing.mkv", u"SOURCE", &source), VFW_E_NOT_FOUND);
  scratch.writeFile("notes.txt", "no movie here, only a few words of text\n");
  EXPECT_EQ(graph->AddSourceFilter(u"notes.txt", u"SOURCE", &source), VFW_E_UNKNOWN_FILE_TYPE);
  // Neither failed call wrote a filter to the pointer.
  EXPECT_EQ(source, nullptr);
}

TEST_F(MovieGraphTest, PinsAreVideoThenSoundAndAllOutputs) {
  ASSERT_TRUE(testing_support::makeClip("both.mkv", 64, 48, 10, 0.5, testing_support::ClipCodec::Lossless, true));
  IBaseFilter* source = addSource("Both.MKV");  // names are matched without regard to case
  ASSERT_NE(source, nullptr);
  IEnumPins* pins = nullptr;
  ASSERT_EQ(source->EnumPins(&pins), S_OK);
  IPin* got[3] = {};
  ULONG fetched = 0;
  // Three pins are asked for and two exist, so the result is S_FALSE and only the fetched count
  // tells how many entries are valid.
  EXPECT_EQ(pins->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  IPin* video = nullptr;
  IPin* audio = nullptr;
  ASSERT_EQ(source->FindPin(u"Video", &video), S_OK);
  ASSERT_EQ(source->FindPin(u"Audio", &audio), S_OK);
  EXPECT_EQ(got[0], video);
  EXPECT_EQ(got[1], audio);
  for (IPin* p : {got[0], got[1]}) {
    PIN_DIRECTION d = PINDIR_INPUT;
    EXPECT_EQ(p->QueryDirection(&d), S_OK);
    EXPECT_EQ(d, PINDIR_OUTPUT);
  }
  // After a reset the enumerator starts again.
  EXPECT_EQ(pins->Reset(), S_OK);
  IPin* again = nullptr;
  EXPECT_EQ(pins->Next(1, &again, nullptr), S_OK);
  EXPECT_EQ(again, video);
  IPin* none = nullptr;
  EXPECT_EQ(source->FindPin(u"In", &none), VFW_E_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
  // Sound goes to the sound output even without a renderer; video needs one.
  EXPECT_EQ(graph->Render(audio), S_OK);
  EXPECT_EQ(graph->Render(audio), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(graph->Render(video), VFW_E_CANNOT_RENDER);
  // Only two pins stand behind these five pointers, but each Next and FindPin handed out its own
  // reference, so each must be released.
  for (IPin* p : {got[0], got[1], again, video, audio}) p->Release();
  pins->Release();
  source->Release();
}

TEST_F(MovieGraphTest, ARendererThatRefusesTheTypeIsNotConnected) {
  ASSERT_TRUE(testing_support::makeClip("clip.mkv", 64, 48, 10, 0.5, testing_support::ClipCodec::Lossless, false));
  addRenderer(E_FAIL);
  IBaseFilter* source = addSource("clip.mkv");
  IPin* video = nullptr;
  ASSERT_EQ(source->FindPin(u"Video", &video), S_OK);
  EXPECT_EQ(graph->Render(video), VFW_E_CANNOT_RENDER);
  // The graph offers a single type, and after the refusal it tries no other.
  ASSERT_EQ(renderer->offered.size(), 1u);
  const CMediaType& type = renderer->offered[0];
  EXPECT_EQ(*type.Type(), MEDIATYPE_Video);
  EXPECT_EQ(*type.Subtype(), MEDIASUBTYPE_RGB24);
  EXPECT_EQ(*type.FormatType(), FORMAT_VideoInfo);
  EXPECT_EQ(renderer->setCount, 0);
  EXPECT_FALSE(renderer->IsConnected());
  video->Release();
  source->Release();
  ASSERT_EQ(control->Run(), S_OK);
  // The clip lasts 0.5 s, so one second is well past its end.
  advance(1000);
  EXPECT_EQ(renderer->count(), 0u);
  EXPECT_EQ(takeEvents(), std::vector<LONG>{EC_COMPLETE});  // the graph still plays out its length
}

TEST_F(MovieGraphTest, FramesArriveBottomUpAtTheirTimesOnTheGraphClock) {
  using testing_support::ClipCodec;
  ASSERT_TRUE(testing_support::makeClip("clip.mkv", 320, 240, 10, 1, ClipCodec::Lossless, true));
  const std::vector<std::uint8_t> reference = testing_support::referenceFrames("clip.mkv");
  // Three bytes a pixel make rows of 960 bytes. That is a multiple of four, so bitmap rows need no
  // padding and the sizes can be compared directly.
  const std::size_t frameBytes = 320 * 240 * 3;
  ASSERT_EQ(reference.size(), 10 * frameBytes);
  addRenderer();
  renderAll(addSource("clip.mkv"));
  EXPECT_TRUE(renderer->IsConnected());
  EXPECT_EQ(renderer->format.bmiHeader.biWidth, 320);
  EXPECT_EQ(renderer->format.bmiHeader.biHeight, 240);  // positive: bottom-up
  EXPECT_EQ(renderer->format.bmiHeader.biBitCount, 24);
  EXPECT_EQ(renderer->format.bmiHeader.biSizeImage, 960u * 240u);
  // Ten frames a second give 10,000,000 / 10 = 1,000,000 units of 100 ns a frame.
  EXPECT_EQ(renderer->format.AvgTimePerFrame, 1000000);
  REFTIME length = 0;
  EXPECT_EQ(position->get_Duration(&length), S_OK);
  EXPECT_DOUBLE_EQ(length, 1.0);

  platform::dshow::settleStreams();
  EXPECT_EQ(renderer->count(), 0u);  // nothing before the graph runs
  ASSERT_EQ(control->Run(), S_OK);
  platform::dshow::settleStreams();
  // Frame 0 is due at time 0, so it arrives on Run without the clock moving.
  ASSERT_EQ(renderer->count(), 1u);
  // Frame 1 is due at 100 ms: at 99 ms it must still be held back, and one more millisecond
  // releases it.
  advance(99);
  EXPECT_EQ(renderer->count(), 1u);
  advance(1);
  ASSERT_EQ(renderer->count(), 2u);
  // Eight steps go from 100 ms to 900 ms, where frame 9 starts. The steps are one frame long
  // because a bigger jump would make frames late and drop them.
  for (int step = 0; step < 8; ++step) advance(100);
  ASSERT_EQ(renderer->count(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    const Received& r = renderer->samples[i];
    // For frame 3 this means a start of 3,000,000, an end of 4,000,000 and a clock reading of
    // 5300.
    EXPECT_EQ(r.start, static_cast<REFERENCE_TIME>(i) * 1000000);
    EXPECT_EQ(r.end, static_cast<REFERENCE_TIME>(i + 1) * 1000000);
    EXPECT_EQ(r.clock, 5000 + 100 * i);
    ASSERT_EQ(r.bytes.size(), 960u * 240u);
    // Row y of the sample is row 239 - y of the picture.
    for (int y = 0; y < 240; ++y) {
      const std::uint8_t* want = reference.data() + i * frameBytes + static_cast<std::size_t>(239 - y) * 960;
      ASSERT_EQ(std::memcmp(r.bytes.data() + static_cast<std::size_t>(y) * 960, want, 960), 0)
          << "frame " << i << " row " << y;
    }
  }
  // At 900 ms the last frame has only just been shown. Completion waits for its end at 1000 ms,
  // not for its delivery.
  EXPECT_TRUE(takeEvents().empty());
  advance(99);
  EXPECT_TRUE(takeEvents().empty());
  advance(1);
  EXPECT_EQ(takeEvents(), std::vector<LONG>{EC_COMPLETE});
  REFTIME now = 0;
  position->get_CurrentPosition(&now);
  // The position stays at the clip's length once the end is reached.
  EXPECT_DOUBLE_EQ(now, 1.0);
  advance(5000);
  EXPECT_TRUE(takeEvents().empty());  // once
}

TEST_F(MovieGraphTest, SeekPauseAndLateFrames) {
  ASSERT_TRUE(testing_support::makeClip("clip.mkv", 64, 48, 10, 1, testing_support::ClipCodec::Lossless, false));
  addRenderer();
  renderAll(addSource("clip.mkv"));
  ASSERT_EQ(control->Run(), S_OK);
  platform::dshow::settleStreams();
  // One jump to 550 ms. Frames 1 to 4 had ended by 500 ms, while frame 5 runs from 500 to 600 ms
  // and is still worth showing.
  advance(550);
  // Frames that ended before they could be shown are dropped: 0, then 5.
  ASSERT_EQ(renderer->count(), 2u);
  EXPECT_EQ(renderer->samples[1].start, 5000000);

  ASSERT_EQ(control->Pause(), S_OK);
  // The clock moves on, but stream time stands still while paused, so the position stays at 0.55 s
  // and no frame or event comes.
  advance(1000);
  REFTIME now = 0;
  position->get_CurrentPosition(&now);
  EXPECT_DOUBLE_EQ(now, 0.55);
  EXPECT_EQ(renderer->count(), 2u);
  EXPECT_TRUE(takeEvents().empty());

  ASSERT_EQ(position->put_CurrentPosition(0.2), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  platform::dshow::settleStreams();
  ASSERT_EQ(renderer->count(), 3u);
  // The seek was made while paused, and on Run the stream goes on from 0.2 s, where frame 2
  // starts.
  EXPECT_EQ(renderer->samples[2].start, 2000000);
  // From 0.2 s to the end of the one-second clip is exactly 800 ms.
  advance(800);
  EXPECT_EQ(takeEvents(), std::vector<LONG>{EC_COMPLETE});
  // A seek after the end plays again and completes again.
  ASSERT_EQ(position->put_CurrentPosition(0.0), S_OK);
  // No Run is needed: the graph stayed in the running state after completion, so the seek itself
  // starts delivery again.
  platform::dshow::settleStreams();
  EXPECT_EQ(renderer->samples.back().start, 0);
  advance(1000);
  EXPECT_EQ(takeEvents(), std::vector<LONG>{EC_COMPLETE});
}

TEST_F(MovieGraphTest, ReleasingAPlayingGraphStopsItsThreadAndFreesTheFilters) {
  ASSERT_TRUE(testing_support::makeClip("clip.mkv", 64, 48, 10, 1, testing_support::ClipCodec::Lossless, true));
  addRenderer();
  renderAll(addSource("clip.mkv"));
  ASSERT_EQ(control->Run(), S_OK);
  // 300 ms into a clip of one second, so the graph is released while it is still streaming.
  advance(300);
  // The graph, its pins and the renderer hold each other: all of it goes with the graph.
  renderer->Release();
  // Cleared so that TearDown neither releases the renderer again nor repeats the check made below.
  renderer = nullptr;
  // The graph lives until the last of its interfaces is released. Each pointer is set to null so
  // that TearDown skips it.
  for (IUnknown** u : {reinterpret_cast<IUnknown**>(&position), reinterpret_cast<IUnknown**>(&events),
                       reinterpret_cast<IUnknown**>(&control), reinterpret_cast<IUnknown**>(&graph)}) {
    (*u)->Release();
    *u = nullptr;
  }
  // Fails if any reference among the graph, its pins and the renderer outlived the last release.
  EXPECT_TRUE(rendererDestroyed);
  platform::dshow::settleStreams();  // no thread left to wait for
}

}  // namespace

}  // namespace movie_graph_test
