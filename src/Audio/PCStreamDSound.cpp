/*
 * Streams a WAVE file through a ring of blocks in a looping DirectSound buffer: m_nextBlock is the
 * write side, the play cursor the read side. On the stream's thread, start opens the file, creates
 * the buffer, fills two blocks and plays; each notification then leads through onEvent to fill.
 * The thread does not end a non-looping stream by itself: fillBlock records where the data
 * stopped, and isFinished, when polled, compares the cursor with that place and calls close. Until
 * then the buffer goes on looping.
 */
#include "Audio/PCStreamDSound.h"

#include "Audio/EventThread.h"
#include "Audio/GainToVolume.h"
#include "Audio/WavFile.h"
#include "platform/win32/Win32Sync.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstring>

namespace {

void pcStreamDSoundRaise(const char* message, const char* expression = "0") { assertFailedMsg(message, expression, __FILE__, __LINE__); }

constexpr int LOCK_ATTEMPTS = 3;

}  // namespace

// The device is borrowed: this class uses it to create the buffer and does not release it.
CPCStreamDSound::CPCStreamDSound(std::int32_t id, const char* fileName, bool loop, IDirectSound8* device)
    : CPCStream(id, fileName, loop), m_pDS(device) {
  ASSERTMSG(device, "pDS");
}

CPCStreamDSound::~CPCStreamDSound() {
  // The thread reads the WAVE file and waits on both events, so it must have ended before they are
  // destroyed.
  close();
  delete m_pThread;
  if (m_pWav) {
    m_pWav->Close();
    delete m_pWav;
  }
  if (m_notifyEvent) CloseHandle(m_notifyEvent);
  if (m_stopEvent) CloseHandle(m_stopEvent);
}

bool CPCStreamDSound::init(float gain) {
  m_gain = gain;
  m_endReached = false;
  m_endPosition = 0;
  m_nextBlock = 0;
  m_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_notifyEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_pThread = new CEventThread;
  if (!m_pThread->configure(onStart, onEvent, onStop, this)) {
    pcStreamDSoundRaise("Failed to init DSound stream thread");
    return false;
  }
  // The order fixes the index onEvent receives: 0 asks for a refill, 1 ends the stream.
  const HANDLE events[] = {m_notifyEvent, m_stopEvent};
  if (!m_pThread->registerEvents(2, events)) {
    pcStreamDSoundRaise("Failed to register events with DSound stream thread");
    return false;
  }
  if (!m_pThread->start()) {
    pcStreamDSoundRaise("Failed to start DSound stream thread");
    return false;
  }
  return true;
}

bool CPCStreamDSound::onStart(void* context) { return static_cast<CPCStreamDSound*>(context)->start(); }

bool CPCStreamDSound::start() {
  m_pWav = new CWavFile;
  if (!m_pWav->Open(m_pFilename, false)) {
    pcStreamDSoundRaise(concatStrings("Failed to open streaming wav: ", m_pFilename));
    return false;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = m_pWav->GetNumChannels();
  format.nSamplesPerSec = m_pWav->GetSampleRate();
  format.nBlockAlign = m_pWav->GetBlockAlign();
  format.nAvgBytesPerSec = m_pWav->GetAvgBytesPerSec();
  format.wBitsPerSample = m_pWav->GetBitsPerSample();
  format.cbSize = 18;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // The accurate cursor serves fill and isFinished, position notification is required for
  // IDirectSoundNotify, and volume control for SetVolume.
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = STREAM_BLOCK_BYTES * STREAM_BLOCKS;
  desc.lpwfxFormat = &format;
  if (FAILED(m_pDS->CreateSoundBuffer(&desc, &m_pDSB, nullptr))) {
    m_pDSB = nullptr;
    pcStreamDSoundRaise(concatStrings("Failed to create secondary buffer for stream ", m_pFilename));
    return false;
  }
  if (FAILED(m_pDSB->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_pDSNotify)))) {
    m_pDSNotify = nullptr;
    pcStreamDSoundRaise(concatStrings("Failed to query Notify interface for stream ", m_pFilename));
    return false;
  }
  DSBPOSITIONNOTIFY positions[STREAM_BLOCKS];
  // The last byte of each block: 8191, 16383 and 24575. All share one event, so a wake-up does not
  // tell which block ended; fill works that out from the cursor.
  for (DWORD i = 0; i < STREAM_BLOCKS; ++i) positions[i] = {(i + 1) * STREAM_BLOCK_BYTES - 1, m_notifyEvent};
  if (FAILED(m_pDSNotify->SetNotificationPositions(STREAM_BLOCKS, positions))) {
    pcStreamDSoundRaise("Failed to set notification positions for stream");
    CloseHandle(m_notifyEvent);
    m_notifyEvent = nullptr;
    return false;
  }
  // The buffer is not playing yet, so each call fills exactly one block: 0 and 1 are ready and
  // m_nextBlock is 2.
  if (!fill() || !fill()) {
    pcStreamDSoundRaise(concatStrings("Failed to fill stream buffer for ", m_pFilename));
    return false;
  }
  // A zero timeout only tests the event: if close came during the set-up, no sound is started.
  if (WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0) return false;
  m_pDSB->SetCurrentPosition(0);
  m_pDSB->SetVolume(m_volume.atStart(m_gain));
  m_pDSB->Play(0, 0, DSBPLAY_LOOPING);
  return true;
}

bool CPCStreamDSound::fill() {
  if (!m_pDS || !m_pDSB || !m_pWav) {
    pcStreamDSoundRaise("m_pDS && m_pDSB && m_pWav", !m_pDS ? "m_pDS" : (!m_pDSB ? "m_pDSB" : "m_pWav"));
    return false;
  }
  DWORD status = 0;
  m_pDSB->GetStatus(&status);
  DWORD blocks = 1;
  if (status & DSBSTATUS_PLAYING) {
    DWORD play = 0;
    m_pDSB->GetCurrentPosition(&play, nullptr);
    const DWORD playBlock = play / STREAM_BLOCK_BYTES;
    // Counts the blocks from m_nextBlock up to, but not including, the one being played. Adding
    // STREAM_BLOCKS first keeps the unsigned difference from wrapping: playing block 1 with block
    // 2 next gives (1 + 3 - 2) % 3 = 2, so blocks 2 and 0 are filled. Equal blocks give 0 and
    // nothing is written.
    blocks = (playBlock + STREAM_BLOCKS - m_nextBlock) % STREAM_BLOCKS;
  }
  for (DWORD i = 0; i < blocks; ++i) {
    if (!fillBlock()) return false;
  }
  return true;
}

bool CPCStreamDSound::fillBlock() {
  const DWORD blockStart = m_nextBlock * STREAM_BLOCK_BYTES;
  void* data = nullptr;
  void* data2 = nullptr;
  DWORD size = 0, size2 = 0;
  HRESULT hr = DSERR_BUFFERLOST;
  // Only a lost buffer is restored and tried again; success or another error leaves the loop at
  // once.
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    hr = m_pDSB->Lock(blockStart, STREAM_BLOCK_BYTES, &data, &size, &data2, &size2, 0);
    if (hr != DSERR_BUFFERLOST) break;
    m_pDSB->Restore();
  }
  if (FAILED(hr)) {
    pcStreamDSoundRaise("Failed to lock stream buffer");
    return false;
  }
  // The lock starts on a block boundary and spans one block, so it does not wrap and needs no
  // second region.
  ASSERTMSG(data2 == nullptr, "pData2 == NULL");
  ASSERTMSG(size2 == 0, "dataSize2 == 0");
  auto* bytes = static_cast<std::uint8_t*>(data);
  DWORD filled = m_pWav->Read(bytes, size);
  if (filled < size && m_loop) {
    // Data shorter than a block is repeated within it: 3000 bytes fill 8192 as 3000 + 3000 + 2192.
    // The count passed is above 0 here, which matters because Read takes 0 as the whole data
    // chunk.
    while (filled < size) {
      m_pWav->Rewind();
      const DWORD more = m_pWav->Read(bytes + filled, size - filled);
      if (more == 0) break;  // empty data: nothing to loop, so the stream ends
      filled += more;
    }
  }
  if (filled < size) {
    // Silence is 0 for signed 16-bit samples but the midpoint 0x80 for unsigned 8-bit ones.
    std::memset(bytes + filled, m_pWav->GetBitsPerSample() == 16 ? 0 : 0x80, size - filled);
    // Only the first short block sets the end, since later blocks of pure silence would keep
    // moving it. With 3000 bytes in block 2 it is 16384 + 3000 = 19384.
    if (!m_endReached) {
      m_endReached = true;
      m_endPosition = blockStart + filled;
    }
  }
  m_pDSB->Unlock(data, size, data2, size2);
  // Advanced only after a successful write, so a failed lock leaves the same block next in line.
  m_nextBlock = (m_nextBlock + 1) % STREAM_BLOCKS;
  return true;
}

bool CPCStreamDSound::onEvent(void* context, int index) {
  auto* self = static_cast<CPCStreamDSound*>(context);
  if (index == 0) {
    // Reset first: a notification that comes during the fill then wakes the thread again.
    ResetEvent(self->m_notifyEvent);
    self->fill();
    return false;
  }
  if (self->m_pDSB) {
    self->m_pDSB->Stop();
  } else {
    pcStreamDSoundRaise("m_pDSB", "m_pDSB");
  }
  ResetEvent(self->m_stopEvent);
  return true;
}

bool CPCStreamDSound::onStop(void* context) {
  // The WAVE file stays open here; the destructor closes it.
  auto* self = static_cast<CPCStreamDSound*>(context);
  if (self->m_pDSNotify) self->m_pDSNotify->Release();
  self->m_pDSNotify = nullptr;
  if (self->m_pDSB) self->m_pDSB->Release();
  self->m_pDSB = nullptr;
  return true;
}

void CPCStreamDSound::pause() {
  if (m_pThread && m_pThread->isProcessing() && !m_paused) {
    // Stop keeps the play cursor, so resume continues from the same place. The flag tells
    // isFinished that this stopped buffer has not ended.
    m_pDSB->Stop();
    m_paused = true;
  }
}

void CPCStreamDSound::resume() {
  if (m_pThread && m_pThread->isProcessing() && m_paused) {
    m_pDSB->Play(0, 0, DSBPLAY_LOOPING);
    m_paused = false;
  }
}

void CPCStreamDSound::close() { stopThread(m_pThread, m_stopEvent); }

void CPCStreamDSound::setVolume(std::int32_t volume) {
  m_volume.set(volume);
  if (m_pThread && m_pThread->isProcessing() && m_pDSB) m_pDSB->SetVolume(limitVolume(volume));
}

bool CPCStreamDSound::isFinished() {
  if (!m_pThread || !m_pThread->isRunning()) return true;
  // The thread is alive but not processing, so the buffer may not exist and must not be asked.
  if (!m_pThread->isProcessing()) return false;
  DWORD status = 0;
  m_pDSB->GetStatus(&status);
  if (status & DSBSTATUS_TERMINATED) return true;
  if (!(status & DSBSTATUS_PLAYING) && !m_paused) return true;
  if (!m_endReached) return false;
  DWORD play = 0;
  if (FAILED(m_pDSB->GetCurrentPosition(&play, nullptr))) {
    pcStreamDSoundRaise("GetCurrentPosition failed on stream");
    return false;
  }
  // Being past the end is not enough: with the end at 3000 in block 0, a cursor at 20000 is still
  // playing older data in block 2. Both must lie in the same block.
  if (play >= m_endPosition && play / STREAM_BLOCK_BYTES == m_endPosition / STREAM_BLOCK_BYTES) {
    close();
    return true;
  }
  return false;
}
