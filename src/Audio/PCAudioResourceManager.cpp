/*
 * Turns WAV files into DirectSound buffers and plays them as effects, next to streams that play
 * long files. Loading yields a handle; playing a handle duplicates its buffer and yields an effect
 * id, which later calls use to change, pause or stop it. Effects and streams draw on one voice
 * count, raised when they start and lowered when they are freed. init() has to succeed before
 * samples can be loaded or played, and update() has to run regularly, because it commits the
 * deferred 3D settings and frees what has ended. Playing records point at sample handles, so a
 * handle's effects are freed before the handle.
 */
#include "Audio/PCAudioResourceManager.h"

#include "Audio/AudioManager.h"
#include "Audio/GainToVolume.h"
#include "Audio/PCStreamDSound.h"
#include "Audio/PCStreamDShow.h"
#include "Audio/WavFile.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Strings.h"
#include "platform/win32/Win32User.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The text lives in one static buffer, so a result holds only until the next call; use it or copy
// it before asking for another number.
const char* pcAudioResourceManagerDecimal(std::int64_t value) {
  static char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

// The file and line are taken here, not at the caller, so the message has to tell one failure from
// another.
void raise(const char* message, const char* expression = "0") {
  assertFailedMsg(message, expression, __FILE__, __LINE__);
}

// An effect's position or velocity: a 3D effect takes the vector (y negated, deferred);
// on a 2D one it is an error unless the manager forces 2D.
void setEffectVector(IDirectSound3DBuffer* buffer3D, CAudioManager* manager,
                     HRESULT (IDirectSound3DBuffer::*set)(float, float, float, DWORD), float x, float y, float z,
                     const char* message) {
  // A null buffer3D is what marks a 2D effect: play() fills it in for 3D samples alone.
  if (buffer3D) {
    (buffer3D->*set)(x, -y, z, DS3D_DEFERRED);
  } else if (!manager || !manager->InForce2DMode()) {
    // A null manager counts as one that does not force 2D, so the error is reported then too.
    raise(message, "m_pAudioManager->InForce2DMode()");
  }
}

WAVEFORMATEX pcmFormat(CWavFile& wave) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = wave.GetNumChannels();
  f.nSamplesPerSec = wave.GetSampleRate();
  f.nAvgBytesPerSec = wave.GetAvgBytesPerSec();
  f.nBlockAlign = wave.GetBlockAlign();
  f.wBitsPerSample = wave.GetBitsPerSample();
  f.cbSize = 18;
  return f;
}

// Compares the last three characters, with 0x20 set to fold capitals: 'W' is 0x57 and becomes
// 0x77, 'w'. So "THEME.WAV" matches and "theme.mp3" does not. Names shorter than three characters
// are turned down before tail is formed, which would otherwise point ahead of the string.
bool endsWithWav(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n < 3) return false;
  const char* tail = name + n - 3;
  return (tail[0] | 0x20) == 'w' && (tail[1] | 0x20) == 'a' && (tail[2] | 0x20) == 'v';
}

// Clears the pointer after dropping the reference, so a second call does nothing. freeAll() leans
// on this when init() gives up halfway and some of the interfaces were never made.
template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

// Gains start at 1 so that effects play at their own volume until setCategoryVolume() is called.
// No device is opened here; that waits for init().
CPCAudioResourceManager::CPCAudioResourceManager(CAudioManager* owner) : m_pAudioManager(owner) {
  std::fill(std::begin(m_categoryGains), std::end(m_categoryGains), 1.0f);
}

// freeAll() leaves the loaded samples alone, so their handles are released here, each giving up
// its share of the sample data.
CPCAudioResourceManager::~CPCAudioResourceManager() {
  freeAll();
  while (!m_samples.empty()) releaseHandle(m_samples.begin());
}

// Failures after the device is created go through freeAll(), so a false return leaves no device or
// half-built set of buffers behind.
bool CPCAudioResourceManager::init() {
  if (m_pDS) freeAll();  // opened again: the old device goes first
  if (FAILED(DirectSoundCreate8(nullptr, &m_pDS, nullptr))) {
    m_pDS = nullptr;
    return false;
  }
  // DirectSound reads dwSize to learn which version of the structure it is given, and GetCaps
  // fails if it is not set.
  m_caps.dwSize = sizeof(DSCAPS);
  if (FAILED(m_pDS->GetCaps(&m_caps))) {
    raise("Failed to get DSound caps");
    freeAll();
    return false;
  }
  m_maxVoices = PC_AUDIO_MAX_VOICES;
  const char* failure = nullptr;
  // Priority level is needed for the SetFormat call on the primary buffer below; at the normal
  // level that call is refused.
  if (FAILED(m_pDS->SetCooperativeLevel(GetForegroundWindow(), DSSCL_PRIORITY))) {
    failure = "SetCooperativeLevel failed";
  } else {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // The 3D flag on the primary buffer is what lets the listener interface be queried from it.
    // Size and format stay zero, as DirectSound requires for a primary buffer.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (FAILED(m_pDS->CreateSoundBuffer(&desc, &m_pDSPrimaryBuffer, nullptr))) {
      failure = "Failed to create primary buffer";
    } else {
      WAVEFORMATEX f{};
      f.wFormatTag = WAVE_FORMAT_PCM;
      f.nSamplesPerSec = 44100;
      // Channels and sample width follow what the device reports. With stereo and 16 bits, a block
      // is 2 * 16 / 8 = 4 bytes and a second is 44100 * 4 = 176400 bytes.
      f.nChannels = (m_caps.dwFlags & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
      f.wBitsPerSample = (m_caps.dwFlags & DSCAPS_PRIMARY16BIT) ? 16 : 8;
      f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
      f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
      if (FAILED(m_pDSPrimaryBuffer->SetFormat(&f))) {
        failure = "Failed to set format of primary buffer";
      } else if (FAILED(m_pDSPrimaryBuffer->QueryInterface(IID_IDirectSound3DListener,
                                                           reinterpret_cast<void**>(&m_pListener)))) {
        m_pListener = nullptr;
        failure = "Failed to query 3D Listener";
      }
    }
  }
  // One exit for the failures above: the first step that failed has set the message, and the later
  // steps were skipped.
  if (failure) {
    raise(failure);
    freeAll();
    return false;
  }
  m_pListener->SetPosition(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
  m_pListener->SetVelocity(0.0f, 0.0f, 0.0f, DS3D_IMMEDIATE);
  // The factor is the number of metres in one unit of distance, so ten units count as one metre
  // until setDistanceFactor() changes it.
  m_pListener->SetDistanceFactor(0.1f, DS3D_IMMEDIATE);
  m_pDSPrimaryBuffer->Play(0, 0, DSBPLAY_LOOPING);
  // The result is not checked: init() still succeeds without the silent buffer, and the failure
  // has been reported inside.
  createSilentBuffer();
  return true;
}

// Loops one second of silence in the primary buffer's own format. It needs m_pDS and
// m_pDSPrimaryBuffer, so init() calls it last.
bool CPCAudioResourceManager::createSilentBuffer() {
  DWORD size = 0;
  WAVEFORMATEX f{};
  // The first call asks just for the size of the format; the second copies it, cut to what f can
  // hold, since a driver may report a longer extended format.
  m_pDSPrimaryBuffer->GetFormat(nullptr, 0, &size);
  m_pDSPrimaryBuffer->GetFormat(&f, std::min<DWORD>(size, sizeof f), nullptr);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_LOCSOFTWARE;
  desc.dwBufferBytes = f.nAvgBytesPerSec;  // one second
  desc.lpwfxFormat = &f;
  if (FAILED(m_pDS->CreateSoundBuffer(&desc, &m_pSilentBuffer, nullptr))) {
    m_pSilentBuffer = nullptr;
    raise("Failed to create silent buffer");
    return false;
  }
  void* data = nullptr;
  DWORD bytes = 0;
  if (FAILED(m_pSilentBuffer->Lock(0, 0, &data, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) {
    raise("Failed to lock silent buffer");
    release(m_pSilentBuffer);
    return false;
  }
  // Silence is the middle of the sample range: 0 for signed 16-bit samples, but 0x80 for 8-bit
  // ones, which are unsigned.
  std::memset(data, f.wBitsPerSample == 16 ? 0 : 0x80, bytes);
  m_pSilentBuffer->Unlock(data, bytes, nullptr, 0);
  m_pSilentBuffer->SetCurrentPosition(0);
  m_pSilentBuffer->Play(0, 0, DSBPLAY_LOOPING);
  return true;
}

// Frees effects and streams first, then the buffers, and the device last. Loaded samples and their
// handles stay in m_samples. It can be called with nothing open, as each pointer is tested and the
// lists may be empty.
void CPCAudioResourceManager::freeAll() {
  for (auto it = m_playing.begin(); it != m_playing.end();) it = freePlaying(it);
  closeAllStreams();
  if (m_pSilentBuffer) m_pSilentBuffer->Stop();
  release(m_pSilentBuffer);
  if (m_pDSPrimaryBuffer) m_pDSPrimaryBuffer->Stop();
  release(m_pListener);
  release(m_pDSPrimaryBuffer);
  // Sample buffers hold the device alive until their handles are released.
  release(m_pDS);
}

AudioFileHandle CPCAudioResourceManager::loadSample2D(const char* fileName, std::int32_t category) {
  return loadSample(fileName, category, false);
}

AudioFileHandle CPCAudioResourceManager::loadSample3D(const char* fileName, std::int32_t category) {
  return loadSample(fileName, category, true);
}

// Creates a static buffer of the file's full length, fills it from the file and wraps it in a new
// handle. Each refusal returns the invalid handle and adds nothing to m_samples.
AudioFileHandle CPCAudioResourceManager::loadSample(const char* fileName, std::int32_t category, bool is3D) {
  // An index into the category gains: a category that does not fit is refused.
  if (category < 0 || category >= MAXAUDIOCATEGORIES) {
    raise("category < MAXAUDIOCATEGORIES", "category < MAXAUDIOCATEGORIES");
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  if (!m_pDS) return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  CWavFile wave;
  if (!fileName || !wave.Open(fileName, false)) {
    raise(concatStrings("Failed to open WAV file: ", fileName ? fileName : ""));
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  if (is3D && wave.GetNumChannels() != 1) {
    raise(concatStrings("Stereo sample loaded as 3D (should be mono): ", fileName), "wave.GetNumChannels() == 1");
  }
  // The unique_ptr frees the structure on the early returns, but not the DirectSound buffer inside
  // it, so a return after the buffer exists has to release that by hand.
  auto data = std::make_unique<SSoundData>();
  data->m_wfx = pcmFormat(wave);
  data->m_bufferBytes = wave.GetDataLength();
  data->m_is3D = is3D;
  std::snprintf(data->m_fileName, sizeof data->m_fileName, "%s", fileName);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // Volume and frequency control have to be asked for at creation, or applyVolume() and
  // setFrequency() would fail on the duplicates. The 3D flag does the same for the 3D interface
  // that play() queries.
  desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE | (is3D ? DSBCAPS_CTRL3D : 0);
  desc.dwBufferBytes = data->m_bufferBytes;
  desc.lpwfxFormat = &data->m_wfx;
  if (FAILED(m_pDS->CreateSoundBuffer(&desc, &data->m_pBuffer, nullptr))) {
    raise(concatStrings("Failed to create secondary buffer for ", fileName));
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  // A lock from offset 0 over the whole length does not wrap round, so the data is expected in the
  // first part and the second should be empty.
  if (FAILED(data->m_pBuffer->Lock(0, data->m_bufferBytes, &part1, &size1, &part2, &size2, 0))) {
    raise(concatStrings("Failed to lock sound buffer for ", fileName));
    data->m_pBuffer->Release();
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  ASSERTMSG(size1 >= data->m_bufferBytes, "dataSize1 >= pSBR->m_pSD->m_bufferBytes");
  ASSERTMSG(size2 == 0, "dataSize2 == 0");
  const std::uint32_t read = wave.Read(part1, std::min<std::uint32_t>(size1, data->m_bufferBytes));
  if (size1 == data->m_bufferBytes + 1 && read > 0) static_cast<std::uint8_t*>(part1)[size1 - 1] = static_cast<std::uint8_t*>(part1)[read - 1];
  data->m_pBuffer->Unlock(part1, size1, part2, size2);
  // The sample data passes to the handle with its count already at 1. From here releaseHandle() is
  // what deletes it, when the last sharing handle goes.
  auto handle = std::make_unique<SampleHandle>(SampleHandle{m_nextHandle++, category, is3D, data.release()});
  const AudioFileHandle value = handle->handle;
  m_samples.push_back(std::move(handle));
  return value;
}

// Does nothing if the second buffer is already there, so handles derived later in that dimension
// share it. Both buffers have the same size and format; they differ in the 3D flag.
bool CPCAudioResourceManager::createOtherBuffer(SSoundData* data) {
  if (data->m_pOtherBuffer) return true;
  if (!m_pDS || !data->m_pBuffer) return false;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // The 3D flag is the reverse of the loaded dimension: data loaded as 3D gets a plain buffer
  // here, and data loaded as 2D gets a 3D one.
  desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE | (data->m_is3D ? 0 : DSBCAPS_CTRL3D);
  desc.dwBufferBytes = data->m_bufferBytes;
  desc.lpwfxFormat = &data->m_wfx;
  // Kept in a local until the copy is done, so m_pOtherBuffer is either null or completely filled
  // and the test at the top can rely on it.
  IDirectSoundBuffer* other = nullptr;
  if (FAILED(m_pDS->CreateSoundBuffer(&desc, &other, nullptr))) {
    raise(concatStrings("Failed to create secondary buffer for ", data->m_fileName));
    return false;
  }
  void* from = nullptr;
  void* to = nullptr;
  void* unused1 = nullptr;
  void* unused2 = nullptr;
  DWORD fromSize = 0, toSize = 0, unusedSize1 = 0, unusedSize2 = 0;
  const bool fromLocked =
      SUCCEEDED(data->m_pBuffer->Lock(0, data->m_bufferBytes, &from, &fromSize, &unused1, &unusedSize1, 0));
  const bool toLocked = SUCCEEDED(other->Lock(0, data->m_bufferBytes, &to, &toSize, &unused2, &unusedSize2, 0));
  if (fromLocked && toLocked) std::memcpy(to, from, std::min(fromSize, toSize));
  // Each lock is undone on its own, since one may have succeeded where the other failed.
  if (fromLocked) data->m_pBuffer->Unlock(from, fromSize, unused1, unusedSize1);
  if (toLocked) other->Unlock(to, toSize, unused2, unusedSize2);
  if (!fromLocked || !toLocked) {
    raise(concatStrings("Failed to lock sound buffer for ", data->m_fileName));
    other->Release();
    return false;
  }
  data->m_pOtherBuffer = other;
  return true;
}

CPCAudioResourceManager::SampleHandle* CPCAudioResourceManager::findSample(AudioFileHandle handle) {
  for (auto& sample : m_samples) {
    if (sample->handle == handle) return sample.get();
  }
  return nullptr;
}

// The pointer is into a list node, so it stays good while other effects come and go, until
// freePlaying() erases this one. Null means the effect was stopped or has ended, and callers then
// do nothing.
CPCAudioResourceManager::PlayingRecord* CPCAudioResourceManager::findEffect(std::int32_t effectId) {
  for (auto& record : m_playing) {
    if (record.id == effectId) return &record;
  }
  return nullptr;
}

CPCAudioResourceManager::StreamIterator CPCAudioResourceManager::findStream(std::int32_t streamId) {
  return std::find_if(m_streams.begin(), m_streams.end(), [&](const auto& s) { return s->id() == streamId; });
}

// Ends one handle and gives up its share of the data. A file loaded once and derived once has a
// count of 2: releasing either handle keeps the buffers, and releasing the other frees them.
void CPCAudioResourceManager::releaseHandle(std::list<std::unique_ptr<SampleHandle>>::iterator it) {
  SampleHandle* handle = it->get();
  // Effects of this handle go first, because their records point at it and applyVolume() and
  // setFrequency() read through that pointer.
  for (auto p = m_playing.begin(); p != m_playing.end();) p = p->sample == handle ? freePlaying(p) : std::next(p);
  // Taken out before the erase, which destroys the handle that holds it.
  SSoundData* data = handle->m_pSD;
  m_samples.erase(it);
  if (!(data->m_refCount > 0)) raise("Bad SSoundData reference count", "pSBR->m_pSD->m_refCount > 0");
  if (--data->m_refCount <= 0) {
    release(data->m_pBuffer);
    release(data->m_pOtherBuffer);
    delete data;
  }
}

// An unknown handle, such as one already released, is ignored.
void CPCAudioResourceManager::releaseSample(AudioFileHandle handle) {
  auto it = std::find_if(m_samples.begin(), m_samples.end(), [&](const auto& s) { return s->handle == handle; });
  if (it != m_samples.end()) releaseHandle(it);
}

void CPCAudioResourceManager::releaseCategorySamples(std::int32_t category) {
  for (auto it = m_samples.begin(); it != m_samples.end();) {
    // The next position is taken first, since releaseHandle() erases the current one.
    auto next = std::next(it);
    if ((*it)->m_category == category) releaseHandle(it);
    it = next;
  }
}

// Makes a second handle on the same data, with its own category and dimension, without reading the
// file again. The old handle stays valid, and the two are released separately.
AudioFileHandle CPCAudioResourceManager::deriveSample(AudioFileHandle oldHandle, bool is3D, std::int32_t category) {
  if (oldHandle == INVALID_AUDIO_MANAGER_FILE_HANDLE) {
    raise("Tried to generate a new handle from an invalid one", "oldHandle != INVALID_AUDIO_MANAGER_FILE_HANDLE");
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  SampleHandle* old = findSample(oldHandle);
  if (!old) return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  if (category < 0 || category >= MAXAUDIOCATEGORIES) {
    raise("category < MAXAUDIOCATEGORIES", "category < MAXAUDIOCATEGORIES");
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  if (is3D && old->m_pSD->m_wfx.nChannels != 1) {
    raise("Tried to acquire a 3D handle for a stereo sample", "pSBR->m_pSD->m_wfx.nChannels == 1");
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  // The missing buffer is made before the count goes up, so a failure leaves the sample data as it
  // was.
  if (is3D != old->m_pSD->m_is3D && !createOtherBuffer(old->m_pSD)) return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  ++old->m_pSD->m_refCount;
  m_samples.push_back(std::make_unique<SampleHandle>(SampleHandle{m_nextHandle++, category, is3D, old->m_pSD}));
  return m_samples.back()->handle;
}

// Starts a new effect and returns its id, or -1 on failure; ids count up from 0, so 0 is a valid
// one. The last three parameters are ignored.
std::int32_t CPCAudioResourceManager::play(AudioFileHandle handle, float volume, float frequencyRatio, bool loop,
                                           float minDistance, float maxDistance, std::int32_t, std::int32_t,
                                           std::int32_t) {
  SampleHandle* sample = findSample(handle);
  if (!sample) {
    raise(concatStrings("Bad audiofile handle: ", pcAudioResourceManagerDecimal(handle)));
    return -1;
  }
  if (!m_pDS) return -1;
  PlayingRecord record{m_nextEffectId++, loop, false, volume, sample, nullptr, nullptr};
  // A duplicate shares the sample's memory but has its own play position, volume and frequency, so
  // one sample can sound several times at once.
  if (FAILED(m_pDS->DuplicateSoundBuffer(sample->m_pSD->bufferFor(sample->is3D), &record.buffer))) {
    raise(concatStrings("Failed to duplicate sound buffer for ", sample->m_pSD->m_fileName));
    return -1;
  }
  if (sample->is3D) {
    if (FAILED(record.buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&record.buffer3D)))) {
      raise(concatStrings("Failed to query 3d buffer for ", sample->m_pSD->m_fileName));
      release(record.buffer);  // the duplicate would otherwise outlive every handle
      return -1;
    }
    // Deferred settings wait for CommitDeferredSettings in update().
    record.buffer3D->SetMinDistance(minDistance, DS3D_DEFERRED);
    record.buffer3D->SetMaxDistance(maxDistance, DS3D_DEFERRED);
  }
  // Frequency and volume are set before Play so that the effect does not start with those of the
  // buffer it was copied from.
  setFrequency(record, frequencyRatio);
  applyVolume(record);
  record.buffer->SetCurrentPosition(0);
  record.buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
  m_playing.push_back(record);
  ++m_voicesInUse;
  return record.id;
}

// Scales the sample's own rate and keeps it within DirectSound's limits: 22050 Hz at a ratio of
// 1.5 gives 33075. NaN fails both comparisons and ends at the minimum, as do zero and negative
// ratios.
void CPCAudioResourceManager::setFrequency(PlayingRecord& record, float ratio) {
  const double hz = static_cast<double>(record.sample->m_pSD->m_wfx.nSamplesPerSec) * static_cast<double>(ratio);
  // Compared before the conversion: a ratio of NaN or a huge product has no integer value.
  DWORD frequency = DSBFREQUENCY_MIN;
  if (hz >= DSBFREQUENCY_MAX) {
    frequency = DSBFREQUENCY_MAX;
  } else if (hz > DSBFREQUENCY_MIN) {
    frequency = static_cast<DWORD>(hz);
  }
  record.buffer->SetFrequency(frequency);
}

// The effect's gain is multiplied by its category's: 0.8 in a category at 0.5 plays at 0.4. It has
// to run again whenever either one changes.
void CPCAudioResourceManager::applyVolume(PlayingRecord& record) {
  const float gain = record.volume * m_categoryGains[record.sample->m_category];
  if (FAILED(record.buffer->SetVolume(limitVolume(gainToVolume(gain))))) raise("SetVolume failed");
}

// Returns the position after the erased record, so loops that free while walking the list must go
// on from the result.
CPCAudioResourceManager::PlayingIterator CPCAudioResourceManager::freePlaying(PlayingIterator record) {
  record->buffer->Stop();
  release(record->buffer3D);
  release(record->buffer);
  --m_voicesInUse;
  return m_playing.erase(record);
}

// Picks the player by name: WAV files go through DirectSound and need the device, the rest through
// DirectShow. Returns the stream's id, or -1 with nothing added.
std::int32_t CPCAudioResourceManager::openStream(const char* fileName, float gain, bool loop, std::int32_t) {
  if (!fileName) {
    raise("pFilename", "pFilename");
    return -1;
  }
  std::string path = fileName;
  const bool wave = endsWithWav(fileName);
  // A name whose second character is a colon or a backslash is taken as already complete. Others
  // get the current directory in front: in C:\Game, music\a.mp3 becomes C:\Game\music\a.mp3.
  if (!wave && !(path.size() > 1 && (path[1] == ':' || path[1] == '\\'))) {
    char directory[512] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    // When the directory cannot be read or does not fit, the prefix is empty and the name stays
    // relative.
    if (length == 0 || length >= sizeof directory) directory[0] = '\0';
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    path = prefix + path;
  }
  // A path cut to fit the stream's name field would name another file.
  if (path.size() >= STREAM_FILE_NAME_SIZE) {
    raise(concatStrings("Stream path too long: ", path.c_str()));
    return -1;
  }
  std::unique_ptr<CPCStream> stream;
  if (wave) {
    if (!m_pDS) return -1;
    stream = std::make_unique<CPCStreamDSound>(m_nextStreamId, path.c_str(), loop, m_pDS);
  } else {
    stream = std::make_unique<CPCStreamDShow>(m_nextStreamId, path.c_str(), loop);
  }
  ++m_nextStreamId;
  stream->init(gain);
  const std::int32_t id = stream->id();
  m_streams.push_back(std::move(stream));
  ++m_voicesInUse;
  return id;
}

// Moves the play position only; a paused effect stays paused and a playing one carries on from the
// start.
void CPCAudioResourceManager::rewindEffect(std::int32_t effectId) {
  if (PlayingRecord* record = findEffect(effectId)) {
    const HRESULT hr = record->buffer->SetCurrentPosition(0);
    if (FAILED(hr)) raise("DSound Error", "SUCCEEDED(hr)");
  }
}

void CPCAudioResourceManager::setEffectFrequency(std::int32_t effectId, float ratio) {
  if (PlayingRecord* record = findEffect(effectId)) setFrequency(*record, ratio);
}

void CPCAudioResourceManager::setEffectVolume(std::int32_t effectId, float gain) {
  if (PlayingRecord* record = findEffect(effectId)) {
    // The effect's own gain is stored unscaled, so a later change of the category's gain can be
    // combined with it afresh.
    record->volume = gain;
    applyVolume(*record);
  }
}

void CPCAudioResourceManager::setCategoryVolume(std::int32_t category, float gain) {
  // An index into the gains: a category beyond them would write past the table.
  if (category < 0 || category >= MAXAUDIOCATEGORIES) {
    raise(concatStrings("Category volume out of range: ", pcAudioResourceManagerDecimal(category)), "category < MAXAUDIOCATEGORIES");
    return;
  }
  // Stored for effects started later, then applied to those already in m_playing. Streams do not
  // use this table.
  m_categoryGains[category] = gain;
  for (PlayingRecord& record : m_playing) {
    if (record.sample->m_category == category) applyVolume(record);
  }
}

void CPCAudioResourceManager::setEffectPosition(std::int32_t effectId, float x, float y, float z) {
  PlayingRecord* record = findEffect(effectId);
  if (record) {
    setEffectVector(record->buffer3D, m_pAudioManager, &IDirectSound3DBuffer::SetPosition, x, y, z,
                    "SetPosition on 2D sound");
  }
}

void CPCAudioResourceManager::setEffectVelocity(std::int32_t effectId, float x, float y, float z) {
  PlayingRecord* record = findEffect(effectId);
  if (record) {
    setEffectVector(record->buffer3D, m_pAudioManager, &IDirectSound3DBuffer::SetVelocity, x, y, z,
                    "SetVelocity on 2D sound");
  }
}

// Frees the effect at once, without the onEffectFinished() call that update() makes for one that
// ends by itself. The second parameter is ignored.
void CPCAudioResourceManager::stopEffect(std::int32_t effectId, std::int32_t) {
  auto it = std::find_if(m_playing.begin(), m_playing.end(), [&](const PlayingRecord& r) { return r.id == effectId; });
  if (it != m_playing.end()) freePlaying(it);
}

// The test is a plain function pointer, so its lambdas cannot capture; the handle or category to
// compare with travels in value instead.
void CPCAudioResourceManager::freePlayingWhere(bool (*matches)(const PlayingRecord&, std::intptr_t),
                                               std::intptr_t value) {
  for (auto it = m_playing.begin(); it != m_playing.end();) it = matches(*it, value) ? freePlaying(it) : std::next(it);
}

void CPCAudioResourceManager::stopSampleEffects(AudioFileHandle handle) {
  freePlayingWhere([](const PlayingRecord& r, std::intptr_t h) { return r.sample->handle == static_cast<AudioFileHandle>(h); },
                   static_cast<std::intptr_t>(handle));
}

void CPCAudioResourceManager::stopCategoryEffects(std::int32_t category) {
  freePlayingWhere([](const PlayingRecord& r, std::intptr_t c) { return r.sample->m_category == c; }, category);
}

void CPCAudioResourceManager::pauseEffect(std::int32_t effectId) {
  if (PlayingRecord* record = findEffect(effectId)) {
    record->buffer->Stop();
    // A paused buffer reports the same stopped status as one that has ended, and this flag is what
    // keeps update() from freeing it.
    record->paused = true;
  }
}

void CPCAudioResourceManager::pauseCategoryEffects(std::int32_t category) {
  for (PlayingRecord& record : m_playing) {
    if (record.sample->m_category == category) pauseEffect(record.id);
  }
}

void CPCAudioResourceManager::resumeEffect(std::int32_t effectId) {
  if (PlayingRecord* record = findEffect(effectId)) {
    // Stop kept the play position, so Play goes on from there. The loop flag must be passed again,
    // or a looping effect would end after this pass.
    record->buffer->Play(0, 0, record->loop ? DSBPLAY_LOOPING : 0);
    record->paused = false;
  }
}

void CPCAudioResourceManager::resumeCategoryEffects(std::int32_t category) {
  for (PlayingRecord& record : m_playing) {
    if (record.sample->m_category == category) resumeEffect(record.id);
  }
}

void CPCAudioResourceManager::pauseStream(std::int32_t streamId) {
  auto it = findStream(streamId);
  if (it != m_streams.end()) (*it)->pause();
}

void CPCAudioResourceManager::resumeStream(std::int32_t streamId) {
  auto it = findStream(streamId);
  if (it != m_streams.end()) (*it)->resume();
}

// Erasing the list entry destroys the stream, and its voice is given back. An unknown id returns
// early, so the count is not lowered twice.
void CPCAudioResourceManager::closeStream(std::int32_t streamId) {
  auto it = findStream(streamId);
  if (it == m_streams.end()) return;
  (*it)->close();
  m_streams.erase(it);
  --m_voicesInUse;
}

// closeStream() erases the front entry each time, so the list shrinks until it is empty.
void CPCAudioResourceManager::closeAllStreams() {
  while (!m_streams.empty()) closeStream(m_streams.front()->id());
}

void CPCAudioResourceManager::setStreamVolume(std::int32_t streamId, float gain) {
  auto it = findStream(streamId);
  // A stream's gain is used as given, without a category gain.
  if (it != m_streams.end()) (*it)->setVolume(limitVolume(gainToVolume(gain)));
}

void CPCAudioResourceManager::setListenerPosition(float x, float y, float z) {
  // The caller's own values are kept, so getListenerPosition() returns y as it was passed in and
  // not negated.
  m_listenerPosition.set(x, y, z);
  if (m_pListener) m_pListener->SetPosition(x, -y, z, DS3D_DEFERRED);
}

void CPCAudioResourceManager::setListenerVelocity(float x, float y, float z) {
  m_listenerVelocity.set(x, y, z);
  if (m_pListener) m_pListener->SetVelocity(x, -y, z, DS3D_DEFERRED);
}

// Both the front and the top vector have y negated, to match the positions; turning just one would
// tilt the listener against the world.
void CPCAudioResourceManager::setListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz) {
  if (m_pListener) m_pListener->SetOrientation(fx, -fy, fz, tx, -ty, tz, DS3D_DEFERRED);
}

void CPCAudioResourceManager::setDopplerFactor(float factor) {
  if (m_pListener) m_pListener->SetDopplerFactor(factor, DS3D_DEFERRED);
}

void CPCAudioResourceManager::setDistanceFactor(float factor) {
  if (m_pListener) m_pListener->SetDistanceFactor(factor, DS3D_IMMEDIATE);
}

// An unknown id counts as finished. An effect that has played out still counts as unfinished until
// update() removes it, and a paused one does so for as long as it is paused.
bool CPCAudioResourceManager::isEffectFinished(std::int32_t effectId) { return findEffect(effectId) == nullptr; }

bool CPCAudioResourceManager::isStreamFinished(std::int32_t streamId) { return findStream(streamId) == m_streams.end(); }

// Splits a shared sample evenly among its handles so that it is not counted once for each: 1000
// bytes under two handles add 500 apiece, perhaps in different categories. The division rounds
// down, so three handles add 333 each, 999 in all. A buffer made for the other dimension is not
// included.
std::uint32_t CPCAudioResourceManager::sampleMemory(std::int32_t category) {
  std::uint32_t total = 0;
  for (const auto& sample : m_samples) {
    if (category != ALL_AUDIO_CATEGORIES && sample->m_category != category) continue;
    if (!(sample->m_pSD->m_refCount >= 1)) {
      raise("pSBR->m_pSD->m_refCount >= 1", "pSBR->m_pSD->m_refCount >= 1");
      continue;
    }
    total += sample->m_pSD->m_bufferBytes / static_cast<std::uint32_t>(sample->m_pSD->m_refCount);
  }
  return total;
}

// Commits the deferred positions, velocities and factors together, then frees the effects and
// streams that have ended and gives back their voices.
void CPCAudioResourceManager::update() {
  if (m_pListener) m_pListener->CommitDeferredSettings();
  for (auto it = m_playing.begin(); it != m_playing.end();) {
    DWORD status = 0;
    it->buffer->GetStatus(&status);
    bool finished;
    // A lost or terminated buffer counts as finished even if the effect was paused.
    if (status & (DSBSTATUS_BUFFERLOST | DSBSTATUS_TERMINATED)) {
      finished = true;
    } else if (status & DSBSTATUS_PLAYING) {
      finished = false;
    } else {
      finished = !it->paused;
    }
    if (!finished) {
      ++it;
      continue;
    }
    // The id is copied because freePlaying() erases the record. The manager is told afterwards,
    // when isEffectFinished() already answers true for it.
    const std::int32_t id = it->id;
    it = freePlaying(it);
    if (m_pAudioManager) m_pAudioManager->onEffectFinished(id);
  }
  for (auto it = m_streams.begin(); it != m_streams.end();) {
    if ((*it)->isFinished()) {
      it = m_streams.erase(it);
      --m_voicesInUse;
    } else {
      ++it;
    }
  }
}
