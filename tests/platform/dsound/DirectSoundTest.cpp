/*
 * Drives DirectSound devices and buffers through their COM interfaces and checks the result codes,
 * cursors, notifications and mixed samples that come back. The fixture cases play into a recording
 * output that moves only when a case calls advance() with a number of frames, so the expected byte
 * positions are exact. The other two cases install their own output, one to count live objects and
 * one to let a virtual clock set the pace. The mixer's output is process-wide, so both reset
 * DirectSound before they start and again at the end.
 */
#include "ManualSoundOutput.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/dsound/HeadlessOutput.h"
#include "platform/com/ComObject.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace direct_sound_test {

namespace dsound = platform::dsound;

namespace {

// Members are built in the order they are declared, so sound has installed its output before
// output takes its address. TearDown releases the device before sound is destroyed and resets the
// process-wide state.
class DirectSoundTest : public testing::Test {
 protected:
  dsound_test::ManualSoundOutput sound;
  dsound::HeadlessOutput* output = &sound.output();
  IDirectSound8* ds = nullptr;

  void SetUp() override {
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override { ds->Release(); }
  // Works out the block align and byte rate from the other arguments: mono 16-bit at 44100 Hz
  // gives 2 bytes a frame and 88200 bytes a second. The caller owns the returned buffer and must
  // release it. A failure is reported with EXPECT, since ASSERT cannot be used in a function that
  // returns a value.
  IDirectSoundBuffer* create(DWORD bytes, DWORD flags, WORD channels = 1, WORD bits = 16, DWORD rate = 44100) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, rate, rate * channels * bits / 8,
                   static_cast<WORD>(channels * bits / 8), bits, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bytes, 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    return b;
  }
};

TEST_F(DirectSoundTest, DeviceRules) {
  DSCAPS caps{};
  EXPECT_EQ(ds->GetCaps(&caps), DSERR_INVALIDPARAM);  // the size field must be 96
  caps.dwSize = sizeof caps;
  ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_PRIMARYSTEREO);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_PRIMARY16BIT);

  DSBUFFERDESC primaryDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  DWORD size = 0;
  ASSERT_EQ(primary->GetFormat(nullptr, 0, &size), DS_OK);
  EXPECT_EQ(size, sizeof(WAVEFORMATEX));
  WAVEFORMATEX back{};
  ASSERT_EQ(primary->GetFormat(&back, size, nullptr), DS_OK);
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
  EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM);  // the primary buffer only loops
  IDirectSound3DListener* listener = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
  listener->Release();
  primary->Release();

  // The first row is valid and each later one aims at a single rule. Stereo 16-bit needs a block
  // align of 4, not 2, while the 99 Hz row keeps a matching byte rate of 198, so that only its
  // rate can be refused.
  const struct {
    const char* name;
    WAVEFORMATEX format;
    DWORD bytes;
    HRESULT result;
  } buffers[] = {
      {"mono 16-bit", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, 100, DS_OK},
      {"not PCM", {2, 1, 22050, 44100, 2, 16, 0}, 100, DSERR_BADFORMAT},
      {"block align wrong", {WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 16, 0}, 100, DSERR_BADFORMAT},
      {"rate below 100", {WAVE_FORMAT_PCM, 1, 99, 198, 2, 16, 0}, 100, DSERR_BADFORMAT},
      {"too small", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, 2, DSERR_INVALIDPARAM},
  };
  for (const auto& c : buffers) {
    SCOPED_TRACE(c.name);
    WAVEFORMATEX format = c.format;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, c.bytes, 0, &format, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), c.result);
    if (b) b->Release();
  }
}

TEST_F(DirectSoundTest, LockWrapsIntoASecondPartAndControlsNeedTheirFlags) {
  IDirectSoundBuffer* b = create(1000, DSBCAPS_CTRLVOLUME);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // 800 + 400 runs 200 bytes past the end of the 1000, so the first part covers 800 to 999 and the
  // second the first 200 bytes of the buffer.
  ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 200u);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 800);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);

  // Volume is in hundredths of a decibel from -10000 to 0, so both values just outside that range
  // are refused and -600, which is 6 dB down, is taken.
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-600), DS_OK);
  EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
  void* none = nullptr;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, &none), DSERR_NOINTERFACE);
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, &none), DSERR_NOINTERFACE);
  b->Release();

  IDirectSoundBuffer* f = create(1000, DSBCAPS_CTRLFREQUENCY);
  EXPECT_EQ(f->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(f->SetFrequency(100001), DSERR_INVALIDPARAM);
  EXPECT_EQ(f->SetFrequency(100000), DS_OK);
  f->Release();
}

TEST_F(DirectSoundTest, DuplicatesShareDataButKeepTheirOwnCursorAndVolume) {
  IDirectSoundBuffer* original = create(400, DSBCAPS_CTRLVOLUME);
  void *p = nullptr, *p2 = nullptr;
  DWORD n = 0, n2 = 0;
  ASSERT_EQ(original->Lock(0, 0, &p, &n, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  for (DWORD i = 0; i < n / 2; ++i) static_cast<std::int16_t*>(p)[i] = 1000;
  original->Unlock(p, n, p2, n2);
  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(original, &copy), DS_OK);
  // At -10000 the copy is silent, so any sound in the recording would have to come from the
  // original.
  copy->SetVolume(-10000);
  copy->Play(0, 0, 0);
  // 50 frames of 2 bytes put the copy's cursor at 100. The cursor variable starts at 1, so the
  // original's 0 must have been written by the call.
  output->advance(50);
  DWORD cursor = 1;
  original->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 0u);
  copy->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 100u);
  for (std::int16_t s : output->recorded()) ASSERT_EQ(s, 0);  // the duplicate is silent, the original stopped

  original->Play(0, 0, 0);
  // Recorded time now runs from frame 50 to 300. The original sounds from 50 to 249, so frame 60
  // holds its 1000 and frame 260 is silent; the index is doubled because the recording is
  // interleaved stereo. The copy, with 150 frames left, ends as well.
  output->advance(250);  // the original ends after 200 frames
  DWORD status = 0;
  original->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  copy->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(output->recorded()[2 * 60], 1000);
  EXPECT_EQ(output->recorded()[2 * 260], 0);
  copy->Release();
  original->Release();
}

TEST_F(DirectSoundTest, NotificationsSignalAsThePlayCursorPasses) {
  IDirectSoundBuffer* b = create(3000, DSBCAPS_CTRLPOSITIONNOTIFY);
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
  HANDLE events[3];
  // Manual-reset events stay signalled after a successful wait, so a check does not use up the
  // signal and the test clears it itself.
  for (HANDLE& e : events) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const DSBPOSITIONNOTIFY positions[] = {{999, events[0]}, {2999, events[1]}, {DSBPN_OFFSETSTOP, events[2]}};
  ASSERT_EQ(notify->SetNotificationPositions(3, positions), DS_OK);
  auto signalled = [&](int i) { return WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0; };

  b->Play(0, 0, DSBPLAY_LOOPING);
  EXPECT_EQ(notify->SetNotificationPositions(3, positions), DSERR_INVALIDCALL);  // not while playing
  output->advance(499);  // cursor at 998
  EXPECT_FALSE(signalled(0));
  output->advance(1);  // 1000: passed 999
  EXPECT_TRUE(signalled(0));
  EXPECT_FALSE(signalled(1));
  ResetEvent(events[0]);
  output->advance(1000);  // wraps to 0: passed 2999
  EXPECT_TRUE(signalled(1));
  EXPECT_FALSE(signalled(0));
  // 3000 frames are 6000 bytes, so the cursor ends at 0 where it began. Comparing the two
  // positions alone would show no movement.
  output->advance(3000);  // two laps at once still signal
  EXPECT_TRUE(signalled(0));
  EXPECT_FALSE(signalled(2));
  b->Stop();
  EXPECT_TRUE(signalled(2));

  notify->Release();
  b->Release();
  for (HANDLE e : events) CloseHandle(e);
}

TEST_F(DirectSoundTest, LostBuffersReportUntilRestored) {
  IDirectSoundBuffer* b = create(400, 0);
  b->Play(0, 0, DSBPLAY_LOOPING);
  dsound::loseAllBuffers();
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  void *p = nullptr, *p2 = nullptr;
  DWORD n = 0, n2 = 0;
  EXPECT_EQ(b->Lock(0, 4, &p, &n, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(b->Lock(0, 4, &p, &n, &p2, &n2, 0), DS_OK);
  b->Unlock(p, n, p2, n2);
  b->Release();
}

TEST(DirectSoundCreate, FailsWhenAskedToAndReleasesEverythingItMade) {
  dsound::resetDirectSound();
  dsound::Mixer::instance().installOutput(std::make_unique<dsound::HeadlessOutput>());
  // Counted after the output is installed, so that the final comparison covers only what is made
  // below.
  const long before = platform::com::liveObjectCount();
  IDirectSound8* ds = nullptr;
  dsound::failNextCreates(1);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  DSBUFFERDESC primaryDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, {}};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
  IDirectSound3DListener* listener = nullptr;
  primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
  ds->Release();  // buffers keep the device until they go
  listener->Release();
  primary->Release();
  EXPECT_EQ(platform::com::liveObjectCount(), before);
  dsound::resetDirectSound();
}

}  // namespace

namespace {

// Without a device, the headless output mixes what the clock says has played.
TEST(HeadlessOutput, PacedByTheClockBuffersPlayAsTimePasses) {
  platform::VirtualClock clock(1000);
  platform::setClock(&clock);
  dsound::resetDirectSound();
  dsound::Mixer::instance().installOutput(std::make_unique<dsound::HeadlessOutput>(dsound::HeadlessOutput::Pace::Clock));
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 8820, 0, &f, {}};  // 0.1 s
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  b->Play(0, 0, 0);
  // 50 ms at 88200 bytes a second is 4410 bytes, half the buffer. At 110 ms its 100 ms are over,
  // and the status shows it without any call that advances the output.
  clock.advance(50);
  DWORD status = 0, cursor = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  b->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 4410u);
  clock.advance(60);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->Release();
  ds->Release();
  dsound::resetDirectSound();
  // The clock is a local variable, so the platform must let go of its address before the test
  // returns.
  platform::resetClock();
}

}  // namespace

}  // namespace direct_sound_test
