/*
 * Renders sound files through a DirectShow filter graph and checks what reaches a sound output
 * that the test drives by hand. One graph object is reached through several interfaces: the graph
 * builder loads a file, media control runs and pauses it, and seeking and events report its
 * progress. Time passes only as the test pulls frames with advance, so the end of a file falls at
 * a known frame count. Completion is seen both in the event queue and through the graph's event
 * handle.
 */
#include "platform/dshow/DShow.h"
#include "platform/dsound/ManualSoundOutput.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/dsound/HeadlessOutput.h"
#include "platform/win32/Win32Kernel.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace filter_graph_test {

namespace dsound = platform::dsound;

namespace {

// Widens byte by byte, which is right only for ASCII names such as those used here.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class FilterGraphTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  dsound_test::ManualSoundOutput sound;
  dsound::HeadlessOutput* output = &sound.output();
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaEventEx* events = nullptr;
  IMediaSeeking* seeking = nullptr;
  IBasicAudio* audio = nullptr;

  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)), S_OK);
  }
  void TearDown() override {
    // Each QueryInterface in SetUp added a reference, so each pointer is released once. The null
    // test covers a SetUp that stopped partway.
    for (IUnknown* u : std::initializer_list<IUnknown*>{audio, seeking, events, control, graph}) {
      if (u) u->Release();
    }
    CoUninitialize();
  }
  HRESULT render(const std::string& name) { return graph->RenderFile(wide(name).c_str(), nullptr); }
  HANDLE eventHandle() {
    OAEVENT h = 0;
    events->GetEventHandle(&h);
    return reinterpret_cast<HANDLE>(h);
  }
};

TEST_F(FilterGraphTest, FilesThatHoldNoSoundFailToRender) {
  scratch.writeFile("notes.txt", "not a sound file at all, just some words\n");
  EXPECT_EQ(render("notes.txt"), VFW_E_UNSUPPORTED_STREAM);
  EXPECT_EQ(render("missing.ogg"), VFW_E_NOT_FOUND);
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // A failed render posts no event, and a timeout of 0 makes an empty queue return E_ABORT at
  // once.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // Volume runs from -10000 to 0 in hundredths of a decibel; these values lie just outside each
  // end.
  EXPECT_EQ(audio->put_Volume(-10001), E_INVALIDARG);
  EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
}

TEST_F(FilterGraphTest, APlayedFileCompletesOnceAndPlaysAgainAfterASeek) {
  // Decoded and resampled from 22050 Hz mono to the output's 44100 Hz stereo.
  ASSERT_EQ(std::system("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.2 sine 300 vol 0.5"), 0);
  ASSERT_EQ(render("Tone.WAV"), S_OK);  // names are matched without regard to case
  LONGLONG duration = 0;
  seeking->GetDuration(&duration);
  // Durations are in units of 100 ns, so 0.2 s is 2,000,000; the tolerance is 1 %.
  EXPECT_NEAR(static_cast<double>(duration), 2000000.0, 20000.0);
  EXPECT_EQ(control->Run(), S_OK);
  // 0.2 s at 44100 Hz is 8820 frames, so 8000 stop short of the end and 2000 more pass it.
  output->advance(8000);
  EXPECT_EQ(WaitForSingleObject(eventHandle(), 0), WAIT_TIMEOUT);
  output->advance(2000);  // past 0.2 s
  EXPECT_EQ(WaitForSingleObject(eventHandle(), 0), WAIT_OBJECT_0);
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(events->FreeEventParams(code, p1, p2), S_OK);
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // Taking the only event empties the queue, which also resets the handle.
  EXPECT_EQ(WaitForSingleObject(eventHandle(), 0), WAIT_TIMEOUT);

  LONGLONG start = 0;
  // The graph is still running after completion, so the seek alone starts the sound again without
  // another Run.
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  output->clearRecording();
  output->advance(1000);
  float peak = 0;
  for (std::int16_t s : output->recorded()) peak = std::max(peak, std::abs(s / 32768.0f));
  // 1000 frames hold almost seven periods of the 300 Hz tone, enough to reach its peak of half
  // scale.
  EXPECT_NEAR(peak, 0.5f, 0.05f);
  LONGLONG position = 0;
  seeking->GetCurrentPosition(&position);
  EXPECT_NEAR(static_cast<double>(position), 1000 * 1e7 / 44100, 1000.0);

  ASSERT_EQ(control->Pause(), S_OK);
  output->clearRecording();
  output->advance(1000);
  // The output keeps asking for frames during the pause and gets silence.
  for (std::int16_t s : output->recorded()) ASSERT_EQ(s, 0);
}

}  // namespace

}  // namespace filter_graph_test
