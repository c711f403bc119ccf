// The DirectSound objects: device, buffers (primary and secondary), listener. Voice state
// lives in the mixer and is touched under its lock.
#include "platform/com/Com.h"
#include "platform/com/ComObject.h"
#include "platform/dsound/DSound.h"
#include "platform/dsound/DSoundControl.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/win32/Win32Sync.h"

namespace platform::dsound {

namespace {

// Calls still to fail, per kind. They are atomic because they are used without the mixer lock.
std::atomic<int> g_failCreates{0};
std::atomic<int> g_failLocks{0};
std::atomic<int> g_fail3DQueries{0};
std::atomic<std::uint64_t> g_commits{0};

// Uses up one failure if some are left. The exchange reloads n when another thread got in first,
// so two callers cannot take the same one, and the count does not drop below zero.
bool takeInjected(std::atomic<int>& counter) {
  int n = counter.load();
  while (n > 0) {
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

// Accepts mono or stereo PCM of 8 or 16 bits with a matching block size: 16-bit stereo needs 2 *
// 16 / 8 = 4. This also keeps nBlockAlign between 1 and 4, which the divisions by it in Buffer
// rely on.
bool validPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// QueryInterface of an object that offers one interface besides IUnknown.
template <typename Interface>
HRESULT queryOneInterface(Interface* self, REFIID own, REFIID riid, void** object) {
  if (!object) return DSERR_INVALIDPARAM;
  if (riid == IID_IUnknown || riid == own) {
    // The reference belongs to the caller, who must Release it.
    self->AddRef();
    *object = self;
    return DS_OK;
  }
  *object = nullptr;
  return DSERR_NOINTERFACE;
}

// Keep the result in a named variable: a discarded temporary would unlock at once. The mutex is
// not recursive, so code holding the guard must not call anything here that takes it again; the
// mixer's add, remove and catchUp are called before the guard is taken.
std::unique_lock<std::mutex> mixing() { return std::unique_lock<std::mutex>(Mixer::instance().lock()); }

class Buffer;
class Listener;

// Holds what its buffers and listeners share: cooperative level, primary format and listener
// settings. Each Buffer and Listener keeps a reference to it, so it outlives them even if the
// caller releases the device first.
class Device final : public IDirectSound8, public com::CountedObject {
 public:
  // Created up front because each Buffer copies this pointer into its voice. All voices of the
  // device thus see one ListenerState, and writing into it reaches them together.
  Device() : applied(std::make_shared<ListenerState>()) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return queryOneInterface(static_cast<IDirectSound8*>(this), IID_IDirectSound8, riid, object);
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
  HRESULT GetCaps(LPDSCAPS caps) override {
    // The caller fills in dwSize beforehand; a wrong size means the structure cannot be written as
    // a DSCAPS.
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(DSCAPS));
    // Set again because the memset cleared it. The hardware counts and memory sizes stay 0.
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override;
  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    cooperativeLevel = level;
    return DS_OK;
  }

  void commit();

  // Starts below every valid level, so SetFormat on the primary buffer is refused until a level of
  // at least DSSCL_PRIORITY has been set.
  DWORD cooperativeLevel = 0;
  // 22050 Hz, stereo, 8-bit: 2 bytes per frame and 22050 * 2 = 44100 bytes per second.
  WAVEFORMATEX primaryFormat{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
  Buffer* primary = nullptr;  // not counted: the primary buffer clears it when it goes
  ListenerState pending;      // the listener as last set (mixer lock)
  // The listener as the voices see it. It lags behind pending while deferred changes wait for a
  // commit.
  std::shared_ptr<ListenerState> applied;
  std::vector<Buffer*> buffers;  // secondary buffers, for commits (mixer lock)

 private:
  ~Device() override = default;
};

// A handle on the device's listener settings with no values of its own, so several Listener
// objects of one device read and change the same state. Getters read pending, so a deferred value
// can be read back before it is committed.
class Listener final : public IDirectSound3DListener, public com::CountedObject {
 public:
  explicit Listener(Device* device) : device_(device) { device_->AddRef(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return queryOneInterface(static_cast<IDirectSound3DListener*>(this), IID_IDirectSound3DListener, riid, object);
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }

  HRESULT GetPosition(D3DVECTOR* v) override { return get(v, &ListenerState::position); }
  HRESULT GetVelocity(D3DVECTOR* v) override { return get(v, &ListenerState::velocity); }
  HRESULT GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override {
    // Both pointers are checked before either is written, so a failed call leaves them alone.
    if (!front || !top) return DSERR_INVALIDPARAM;
    get(front, &ListenerState::front);
    return get(top, &ListenerState::top);
  }
  HRESULT GetDistanceFactor(float* f) override { return getFloat(f, &ListenerState::distanceFactor); }
  HRESULT GetDopplerFactor(float* f) override { return getFloat(f, &ListenerState::dopplerFactor); }
  HRESULT SetPosition(float x, float y, float z, DWORD apply) override {
    return set(apply, [&](ListenerState& s) { s.position = {x, y, z}; });
  }
  HRESULT SetVelocity(float x, float y, float z, DWORD apply) override {
    return set(apply, [&](ListenerState& s) { s.velocity = {x, y, z}; });
  }
  HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply) override {
    return set(apply, [&](ListenerState& s) {
      s.front = {fx, fy, fz};
      s.top = {tx, ty, tz};
    });
  }
  HRESULT SetDistanceFactor(float f, DWORD apply) override {
    // Written as a negated comparison so that NaN is refused too; the range checks below work the
    // same way.
    if (!(f > 0.0f)) return DSERR_INVALIDPARAM;
    return set(apply, [&](ListenerState& s) { s.distanceFactor = f; });
  }
  HRESULT SetDopplerFactor(float f, DWORD apply) override {
    if (!(f >= 0.0f && f <= 10.0f)) return DSERR_INVALIDPARAM;
    return set(apply, [&](ListenerState& s) { s.dopplerFactor = f; });
  }
  HRESULT SetRolloffFactor(float f, DWORD apply) override {
    if (!(f >= 0.0f && f <= 10.0f)) return DSERR_INVALIDPARAM;
    return set(apply, [&](ListenerState& s) { s.rolloffFactor = f; });
  }
  HRESULT CommitDeferredSettings() override {
    // Covers the device's 3D buffers as well as the listener.
    device_->commit();
    return DS_OK;
  }

 private:
  ~Listener() override { device_->Release(); }
  HRESULT get(D3DVECTOR* out, Vec3 ListenerState::*field) {
    if (!out) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    const Vec3& v = device_->pending.*field;
    *out = {v.x, v.y, v.z};
    return DS_OK;
  }
  HRESULT getFloat(float* out, float ListenerState::*field) {
    if (!out) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    *out = device_->pending.*field;
    return DS_OK;
  }
  // Runs the change on pending, and for DS3D_IMMEDIATE on the applied state too. The change itself
  // is repeated rather than pending copied over, so that other deferred values stay deferred:
  // after a deferred position and an immediate velocity, only the velocity has been applied.
  template <typename Change>
  HRESULT set(DWORD apply, Change change) {
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    change(device_->pending);
    if (apply == DS3D_IMMEDIATE) change(*device_->applied);
    return DS_OK;
  }
  Device* device_;
};

// One class for primary and secondary buffers. A primary buffer is not added to the mixer and its
// voice has no sound data, so methods that read voice_.data must deal with primary_ first. The 3D
// and notification interfaces are handed out only for secondary buffers created with the matching
// flags.
class Buffer final : public IDirectSoundBuffer,
                     public IDirectSound3DBuffer,
                     public IDirectSoundNotify,
                     public com::CountedObject {
 public:
  Buffer(Device* device, DWORD flags, bool primary) : device_(device), flags_(flags), primary_(primary) {
    device_->AddRef();
    // On a primary buffer DSBCAPS_CTRL3D gives access to the listener instead of placing the
    // buffer itself.
    voice_.is3D = !primary && (flags & DSBCAPS_CTRL3D);
    voice_.listener = device_->applied;
  }

  // Secondary buffers join the mixer once their data is in place.
  void attach() {
    // The voice goes on two lists: the mixer's, from which it is played, and the device's, through
    // which commit() reaches it. The destructor takes it off both.
    Mixer::instance().add(&voice_);
    auto guard = mixing();
    device_->buffers.push_back(this);
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return DSERR_INVALIDPARAM;
    *object = nullptr;
    // IUnknown always yields the IDirectSoundBuffer base, since COM identifies an object by that
    // pointer. The bases lie at different addresses, so each cast must name the interface asked
    // for before it becomes a void pointer.
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
      *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DBuffer && voice_.is3D) {
      // Tested only once the interface would otherwise be granted, so queries that fail anyway use
      // up no injected failure.
      if (takeInjected(g_fail3DQueries)) return DSERR_NOINTERFACE;
      *object = static_cast<IDirectSound3DBuffer*>(this);
    } else if (riid == IID_IDirectSoundNotify && !primary_ && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY)) {
      *object = static_cast<IDirectSoundNotify*>(this);
    } else if (riid == IID_IDirectSound3DListener && primary_ && (flags_ & DSBCAPS_CTRL3D)) {
      *object = static_cast<IDirectSound3DListener*>(new Listener(device_));
      return DS_OK;  // a listener object of its own, already counted once
    } else {
      return DSERR_NOINTERFACE;
    }
    AddRef();
    return DS_OK;
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }

  // IDirectSoundBuffer
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    if (primary_) {
      if (play) *play = 0;
      if (write) *write = 0;
      return DS_OK;
    }
    // Lets a clock-driven output mix up to the present first; otherwise the position would be that
    // of the last mix.
    Mixer::instance().catchUp();
    auto guard = mixing();
    const DWORD blockAlign = voice_.data->format.nBlockAlign;
    const DWORD size = static_cast<DWORD>(voice_.data->bytes.size());
    // The frame position can have a fraction, which is cut off so that the offset lands on a whole
    // frame: 100.7 with 4-byte frames gives 400.
    const DWORD at = static_cast<DWORD>(voice_.frame) * blockAlign;
    if (play) *play = at;
    // The lead is rounded down to whole frames and wraps. At 88200 bytes per second and 4 bytes
    // per frame it is 882 / 4 * 4 = 880, so a playing 4000-byte buffer at 3600 reports (3600 +
    // 880) % 4000 = 480. A stopped buffer has no lead.
    if (write) {
      // The write cursor leads by about 10 ms, as mixing ahead of the play cursor would.
      const DWORD lead = voice_.playing ? (voice_.data->format.nAvgBytesPerSec / 100) / blockAlign * blockAlign : 0;
      *write = size ? (at + lead) % size : 0;
    }
    return DS_OK;
  }
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override {
    // Copied under the lock, and written to the caller's memory after it is released.
    WAVEFORMATEX current;
    {
      auto guard = mixing();
      current = primary_ ? device_->primaryFormat : voice_.data->format;
    }
    if (!format) {
      if (!sizeWritten) return DSERR_INVALIDPARAM;
      *sizeWritten = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    // A smaller allocation gets a truncated structure, and sizeWritten tells how much was copied.
    const DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
    std::memcpy(format, &current, n);
    if (sizeWritten) *sizeWritten = n;
    return DS_OK;
  }
  HRESULT GetVolume(LONG* volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    // Controls work only if their flag was given at creation, for reading as well as for setting.
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    auto guard = mixing();
    *volume = voice_.volume;
    return DS_OK;
  }
  HRESULT GetPan(LONG* pan) override {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    auto guard = mixing();
    *pan = voice_.pan;
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* frequency) override {
    if (!frequency) return DSERR_INVALIDPARAM;
    // The primary buffer is refused whatever its flags, since the fallback below needs sound data
    // it does not have.
    if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // A stored frequency of 0 means the format's own rate, so the caller gets the real rate and
    // not 0.
    auto guard = mixing();
    *frequency = voice_.frequency ? voice_.frequency : voice_.data->format.nSamplesPerSec;
    return DS_OK;
  }
  HRESULT GetStatus(DWORD* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    // A sound whose end has passed on the output's clock must be mixed to its end before it can be
    // reported as stopped.
    if (!primary_) Mixer::instance().catchUp();
    auto guard = mixing();
    const bool playing = primary_ ? primaryPlaying_ : voice_.playing;
    *status = 0;
    if (playing) *status |= DSBSTATUS_PLAYING;
    // voice_.looping keeps its value from the last Play after a stop, so it counts only while
    // playing.
    if (playing && voice_.looping) *status |= DSBSTATUS_LOOPING;
    if (voice_.lost) *status |= DSBSTATUS_BUFFERLOST;
    return DS_OK;
  }
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags) override {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    if (primary_) return DSERR_PRIOLEVELNEEDED;
    // Comes after the argument checks, so an invalid call uses up no injected failure.
    if (takeInjected(g_failLocks)) return DSERR_BUFFERLOST;
    auto guard = mixing();
    if (voice_.lost) return DSERR_BUFFERLOST;
    const DWORD size = static_cast<DWORD>(voice_.data->bytes.size());
    // Tested first, so it wins when both flags are given; the caller's offset and size are then
    // ignored.
    if (flags & DSBLOCK_ENTIREBUFFER) {
      offset = 0;
      bytes = size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
      offset = static_cast<DWORD>(voice_.frame) * voice_.data->format.nBlockAlign;
    }
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    std::uint8_t* base = voice_.data->bytes.data();
    // A range past the end is split. In a 1000-byte buffer, offset 900 with 300 bytes gives 100
    // bytes at 900 and 200 at the start. The pointers lead straight into the sound data, which
    // duplicates share, so writes through them show up in all of these.
    const DWORD first = std::min(bytes, size - offset);
    *part1 = base + offset;
    *bytes1 = first;
    if (bytes > first) {
      // A range that wraps cannot be described without the second part, so both of its outputs are
      // required here; otherwise they are optional.
      if (!part2 || !bytes2) return DSERR_INVALIDPARAM;
      *part2 = base;
      *bytes2 = bytes - first;
    } else {
      if (part2) *part2 = nullptr;
      if (bytes2) *bytes2 = 0;
    }
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    auto guard = mixing();
    if (primary_) {
      // The primary buffer can only be played looping.
      if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
      primaryPlaying_ = true;
      return DS_OK;
    }
    if (voice_.lost) return DSERR_BUFFERLOST;
    // The position is left alone, so playing resumes where Stop left it. On a buffer already
    // playing this only updates the looping flag.
    voice_.playing = true;
    voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD position) override {
    if (primary_) return DSERR_INVALIDCALL;
    auto guard = mixing();
    // A position equal to the size is accepted and wraps to 0. With 1000 bytes in 4-byte frames,
    // 1000 gives frame 250 % 250 = 0, and 402 is rounded down to frame 100.
    if (position > voice_.data->bytes.size()) return DSERR_INVALIDPARAM;
    const DWORD frame = position / voice_.data->format.nBlockAlign;
    voice_.frame = voice_.data->bytes.empty() ? 0.0 : static_cast<double>(frame % (voice_.data->bytes.size() / voice_.data->format.nBlockAlign));
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    if (!primary_) return DSERR_INVALIDCALL;
    if (!format) return DSERR_INVALIDPARAM;
    if (device_->cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    // The byte rate must agree as well: 44100 Hz with 4-byte frames needs 176400.
    if (!validPcm(*format) || format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign) return DSERR_BADFORMAT;
    auto guard = mixing();
    device_->primaryFormat = *format;
    // The stored structure has no extra bytes after it, so it must not announce any.
    device_->primaryFormat.cbSize = 0;
    return DS_OK;
  }
  HRESULT SetVolume(LONG volume) override {
    return setControl(DSBCAPS_CTRLVOLUME, volume, DSBVOLUME_MIN, DSBVOLUME_MAX, &Voice::volume);
  }
  HRESULT SetPan(LONG pan) override { return setControl(DSBCAPS_CTRLPAN, pan, DSBPAN_LEFT, DSBPAN_RIGHT, &Voice::pan); }
  HRESULT SetFrequency(DWORD frequency) override {
    if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL is 0, below the minimum, and therefore has to be let through
    // separately.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) {
      return DSERR_INVALIDPARAM;
    }
    auto guard = mixing();
    voice_.frequency = frequency;
    return DS_OK;
  }
  HRESULT Stop() override {
    // Events are collected under the lock and signalled after it is released, so that a thread
    // they wake does not find the mixer lock still held by this call.
    std::vector<HANDLE> stopEvents;
    {
      auto guard = mixing();
      if (primary_) {
        primaryPlaying_ = false;
        return DS_OK;
      }
      // Stopping a buffer that is not playing signals nothing.
      if (voice_.playing) {
        for (const auto& [offset, event] : voice_.notifications) {
          if (offset == DSBPN_OFFSETSTOP) stopEvents.push_back(event);
        }
      }
      voice_.playing = false;
    }
    for (HANDLE event : stopEvents) SetEvent(event);
    return DS_OK;
  }
  HRESULT Unlock(void* part1, DWORD, void*, DWORD) override {
    if (!part1) return DSERR_INVALIDPARAM;
    // Through the mixer's lock, so that what was written is published to whoever takes it.
    auto guard = mixing();
    ++voice_.unlocks;
    return DS_OK;
  }
  HRESULT Restore() override {
    auto guard = mixing();
    // Only the flag is cleared: playing does not resume, and the sound data is not touched.
    voice_.lost = false;
    return DS_OK;
  }

  // IDirectSound3DBuffer: getters give the values last set.
  HRESULT GetPosition(D3DVECTOR* v) override { return get3D(v, &SpatialState::position); }
  HRESULT GetVelocity(D3DVECTOR* v) override { return get3D(v, &SpatialState::velocity); }
  HRESULT GetMinDistance(float* d) override {
    if (!d) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    *d = pending3D_.minDistance;
    return DS_OK;
  }
  HRESULT GetMaxDistance(float* d) override {
    if (!d) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    *d = pending3D_.maxDistance;
    return DS_OK;
  }
  HRESULT SetPosition(float x, float y, float z, DWORD apply) override {
    return set3D(apply, [&](SpatialState& s) { s.position = {x, y, z}; });
  }
  HRESULT SetVelocity(float x, float y, float z, DWORD apply) override {
    return set3D(apply, [&](SpatialState& s) { s.velocity = {x, y, z}; });
  }
  HRESULT SetMinDistance(float d, DWORD apply) override {
    // The negated comparison refuses NaN along with zero and negative distances.
    if (!(d > 0.0f)) return DSERR_INVALIDPARAM;
    return set3D(apply, [&](SpatialState& s) { s.minDistance = d; });
  }
  HRESULT SetMaxDistance(float d, DWORD apply) override {
    if (!(d > 0.0f)) return DSERR_INVALIDPARAM;
    return set3D(apply, [&](SpatialState& s) { s.maxDistance = d; });
  }
  HRESULT SetMode(DWORD mode, DWORD apply) override {
    if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
    return set3D(apply, [&](SpatialState& s) { s.mode = mode; });
  }

  // IDirectSoundNotify
  HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override {
    if (count > 0 && !positions) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    // The list can be replaced only while the voice is stopped.
    if (voice_.playing) return DSERR_INVALIDCALL;
    const DWORD size = static_cast<DWORD>(voice_.data->bytes.size());
    // All entries are checked before the old list is cleared, so a failed call leaves the earlier
    // notifications in force. A count of 0 removes them all.
    for (DWORD i = 0; i < count; ++i) {
      if (!positions[i].hEventNotify) return DSERR_INVALIDPARAM;
      if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= size) return DSERR_INVALIDPARAM;
    }
    voice_.notifications.clear();
    // The handles are stored as passed, not duplicated, so the caller must keep the events open
    // while they are in use.
    for (DWORD i = 0; i < count; ++i) voice_.notifications.emplace_back(positions[i].dwOffset, positions[i].hEventNotify);
    return DS_OK;
  }

  void commit3D() { voice_.spatial = pending3D_; }  // mixer lock held
  // Once the buffer is attached, use the voice only with the mixer lock held.
  Voice& voice() { return voice_; }
  DWORD flags() const { return flags_; }
  bool isPrimary() const { return primary_; }

 private:
  ~Buffer() override {
    if (!primary_) {
      // The mixer must let go of the voice before this object's memory does, since it holds the
      // voice's address.
      Mixer::instance().remove(&voice_);
      auto guard = mixing();
      auto& list = device_->buffers;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    } else if (device_->primary == this) {
      // Otherwise CreateSoundBuffer would go on handing out the destroyed object.
      device_->primary = nullptr;
    }
    // Last, because this may destroy the device, whose members are used above.
    device_->Release();
  }
  // Volume and pan alike: a control the buffer was made with, set within its range.
  HRESULT setControl(DWORD control, LONG value, LONG least, LONG most, LONG Voice::*field) {
    // A missing control is reported before the range is looked at, so an out-of-range value on
    // such a buffer still gives DSERR_CONTROLUNAVAIL.
    if (!(flags_ & control)) return DSERR_CONTROLUNAVAIL;
    if (value < least || value > most) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    voice_.*field = value;
    return DS_OK;
  }
  HRESULT get3D(D3DVECTOR* out, Vec3 SpatialState::*field) {
    if (!out) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    const Vec3& v = pending3D_.*field;
    *out = {v.x, v.y, v.z};
    return DS_OK;
  }
  // The buffer's counterpart of Listener::set: pending3D_ always takes the change, voice_.spatial
  // only for DS3D_IMMEDIATE, and other deferred values stay pending.
  template <typename Change>
  HRESULT set3D(DWORD apply, Change change) {
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    auto guard = mixing();
    change(pending3D_);
    if (apply == DS3D_IMMEDIATE) change(voice_.spatial);
    return DS_OK;
  }

  // Counted: taken in the constructor and released in the destructor.
  Device* device_;
  DWORD flags_;
  bool primary_;
  bool primaryPlaying_ = false;
  // Registered with the mixer by address, so the Buffer must stay where it was allocated.
  Voice voice_;
  // The 3D settings as last set, which the getters report; commit3D copies them to the voice.
  SpatialState pending3D_;
};

void Device::commit() {
  // One guard spans the listener and all buffers, so no mix under the lock sees half of a commit.
  // The listener is assigned in place because the voices hold this same object; a new one would
  // not reach them.
  auto guard = mixing();
  *applied = pending;
  for (Buffer* buffer : buffers) buffer->commit3D();
  ++g_commits;
}

HRESULT Device::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, LPUNKNOWN outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (primary) {  // one primary buffer per device: a second creation shares it
      primary->AddRef();
      *out = primary;
      return DS_OK;
    }
    auto* buffer = new Buffer(this, desc->dwFlags, true);
    // Stored without a reference: a counted pointer here would make device and buffer keep each
    // other alive.
    primary = buffer;
    *out = buffer;
    return DS_OK;
  }
  if (!desc->lpwfxFormat || !validPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
  // The minimum of 4 bytes is one frame of the largest format validPcm accepts, so a buffer has at
  // least one whole frame and the modulo in SetCurrentPosition never divides by zero.
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  auto* buffer = new Buffer(this, desc->dwFlags, false);
  auto data = std::make_shared<SoundData>();
  data->format = *desc->lpwfxFormat;
  // Starts silent: 8-bit samples are unsigned with their middle at 0x80, 16-bit samples are signed
  // with silence at 0.
  data->bytes.assign(desc->dwBufferBytes, desc->lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0);
  // Needs no lock, as the mixer does not know the voice until attach(). The data must be set by
  // then, since the mixer and liveBuffers() may read it.
  buffer->voice().data = std::move(data);
  buffer->attach();
  *out = buffer;
  return DS_OK;
}

HRESULT Device::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) {
  if (!original || !duplicate) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  // The cast is unchecked, so the original must be a buffer created by this code.
  auto* source = static_cast<Buffer*>(original);
  if (source->isPrimary()) return DSERR_INVALIDCALL;
  auto* copy = new Buffer(this, source->flags(), false);
  {
    auto guard = mixing();
    // Copies the shared pointer, not the bytes: writing through one buffer changes what the other
    // plays. Position, play state and 3D settings are not taken over and keep their initial
    // values.
    copy->voice().data = source->voice().data;
    copy->voice().volume = source->voice().volume;
    copy->voice().pan = source->voice().pan;
    copy->voice().frequency = source->voice().frequency;
  }
  copy->attach();
  *duplicate = copy;
  return DS_OK;
}

}  // namespace


// Sets the count rather than adding to it, so 0 cancels failures still pending.
void failNextCreates(int count) { g_failCreates = count; }
void failNextLocks(int count) { g_failLocks = count; }
void failNext3DQueries(int count) { g_fail3DQueries = count; }

void loseAllBuffers() {
  auto guard = mixing();
  // Only secondary buffers are on this list, so primary buffers are not affected.
  for (Voice* voice : Mixer::instance().voices()) {
    voice->lost = true;
    voice->playing = false;
  }
}

std::uint64_t commitCount() { return g_commits.load(); }

std::vector<BufferView> liveBuffers() {
  std::vector<BufferView> views;
  auto guard = mixing();
  // The values are copied under the lock, but the data pointer in each view owns nothing and is
  // good only while a buffer with that data exists.
  for (const Voice* v : Mixer::instance().voices()) {
    views.push_back({v->data.get(), v->playing, v->looping, v->is3D, v->volume,
                     v->frequency ? v->frequency : v->data->format.nSamplesPerSec, v->spatial,
                     v->listener ? *v->listener : ListenerState{}, v->unlocks});
  }
  return views;
}

HRESULT createStandaloneBuffer(const WAVEFORMATEX& format, DWORD bytes, DWORD flags, IDirectSoundBuffer** buffer) {
  if (!Mixer::instance().output()) return DSERR_NODRIVER;
  auto* device = new Device;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // Without this a primary flag would lead to a primary buffer, which has no data to play.
  desc.dwFlags = flags & ~DSBCAPS_PRIMARYBUFFER;
  desc.dwBufferBytes = bytes;
  // The description takes a pointer to a non-const format. A local copy is enough, because
  // CreateSoundBuffer copies the format into the sound data.
  WAVEFORMATEX copy = format;
  desc.lpwfxFormat = &copy;
  const HRESULT hr = device->CreateSoundBuffer(&desc, buffer, nullptr);
  device->Release();  // the buffer keeps the device alive
  return hr;
}

void setEndCallback(IDirectSoundBuffer* buffer, std::function<void()> onEnd) {
  auto guard = mixing();
  // The buffer must come from this code, as the cast is unchecked. The callback is replaced under
  // the mixer lock.
  static_cast<Buffer*>(buffer)->voice().onEnd = std::move(onEnd);
}

void resetDirectSound() {
  g_failCreates = 0;
  g_failLocks = 0;
  g_fail3DQueries = 0;
  g_commits = 0;
  Mixer::instance().reset();
}

}  // namespace platform::dsound

HRESULT DirectSoundCreate8(const GUID* device, LPDIRECTSOUND8* directSound, LPUNKNOWN outer) {
  using namespace platform::dsound;
  if (!directSound) return DSERR_INVALIDPARAM;
  *directSound = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The null GUID is accepted like a null pointer and means the default device.
  if (device && *device != GUID_NULL) return DSERR_NODRIVER;
  // Comes after the argument checks, so a call that is invalid anyway does not use up an injected
  // failure.
  if (takeInjected(g_failCreates)) return DSERR_NODRIVER;
  if (!Mixer::instance().output()) return DSERR_NODRIVER;
  *directSound = new Device;
  return DS_OK;
}
