/*
 * Sums the registered voices into 16-bit output and moves each voice's play position along. render
 * does its voice work under mutex_, collecting events and end callbacks as it goes, and fires them
 * once the lock is released. The voice list holds plain pointers, so a voice must be removed
 * before it is destroyed. The single output is chosen on the first call to output() unless
 * installOutput has supplied one.
 */
#include "platform/dsound/Mixer.h"

#include "platform/win32/Win32Sync.h"

#include <algorithm>
#include <cmath>

namespace platform::dsound {

namespace {

// Scales a sample to -1..1. 16-bit data is signed with the low byte first, so bytes 00 40 give
// 16384 and 0.5; other widths are read as unsigned 8-bit centred on 128, so 192 also gives 0.5.
// The frame must lie inside the data, as nothing is checked here.
float sampleAt(const SoundData& data, std::size_t frame, int channel) {
  const std::size_t offset = frame * data.format.nBlockAlign;
  if (data.format.wBitsPerSample == 16) {
    const std::size_t at = offset + static_cast<std::size_t>(channel) * 2;
    const auto value = static_cast<std::int16_t>(data.bytes[at] | (data.bytes[at + 1] << 8));
    return static_cast<float>(value) / 32768.0f;
  }
  return (static_cast<float>(data.bytes[offset + static_cast<std::size_t>(channel)]) - 128.0f) / 128.0f;
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The listener's right in DirectSound's left-handed frame is top x front.
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Gains {
  float left;
  float right;
  bool mono;  // 3D: the channels are averaged before they are placed
};

// A 3D voice with a listener is placed by position and ignores pan; a voice without a listener, or
// with 3D disabled, falls through to pan.
Gains gainsOf(const Voice& voice) {
  const float base = volumeToLinear(voice.volume);
  Gains gains{base, base, false};
  if (voice.is3D && voice.listener && voice.spatial.mode != 2 /* DS3DMODE_DISABLE */) {
    const ListenerState& listener = *voice.listener;
    const SpatialState& s = voice.spatial;
    const Vec3 relative = s.mode == 1 /* DS3DMODE_HEADRELATIVE */ ? s.position : minus(s.position, listener.position);
    const float distance = std::sqrt(dot(relative, relative));
    // The floor keeps the attenuation's divisor above zero when the minimum distance is 0.
    const float minDistance = std::max(s.minDistance, 1e-6f);
    const float clamped = std::min(distance, std::max(s.maxDistance, minDistance));
    float attenuation = 1.0f;
    // With minimum distance 1 and rolloff 1, a source 4 away gets 1 / (1 + 3) = 0.25; inside the
    // minimum distance it keeps full volume.
    if (clamped > minDistance) attenuation = minDistance / (minDistance + listener.rolloffFactor * (clamped - minDistance));
    Vec3 right = cross(listener.top, listener.front);
    const float rightLength = std::sqrt(dot(right, right));
    float side = 0.0f;
    // The cosine of the angle between source and right axis: -1 is fully left, 1 fully right. A
    // source at the listener, or top and front being parallel, would divide by zero and stays
    // centred. The clamp absorbs rounding.
    if (distance > 0.0f && rightLength > 0.0f) side = std::clamp(dot(relative, right) / (distance * rightLength), -1.0f, 1.0f);
    // Only the far side is turned down: side 0.5 gives left 0.5 and right 1.
    gains.left = base * attenuation * std::min(1.0f, 1.0f - side);
    gains.right = base * attenuation * std::min(1.0f, 1.0f + side);
    gains.mono = true;
    return gains;
  }
  // Pan quietens the opposite channel and never boosts the near one.
  if (voice.pan < 0) gains.right *= volumeToLinear(voice.pan);
  if (voice.pan > 0) gains.left *= volumeToLinear(-voice.pan);
  return gains;
}

}  // namespace

float volumeToLinear(LONG hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= -10000) return 0.0f;
  // 100 units to the decibel and 20 decibels to a factor of ten make 2000: -2000 gives 0.1.
  return std::pow(10.0f, static_cast<float>(hundredthsOfDecibel) / 2000.0f);
}

Mixer& Mixer::instance() {
  // Never destroyed: an output's thread may still call render while the process exits.
  static Mixer* mixer = new Mixer;
  return *mixer;
}

void Mixer::add(Voice* voice) {
  std::lock_guard<std::mutex> guard(mutex_);
  voices_.push_back(voice);
}

// Waits for a render pass that holds the lock, so later passes no longer see the voice. An onEnd
// already copied by that pass can still run afterwards.
void Mixer::remove(Voice* voice) {
  std::lock_guard<std::mutex> guard(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::render(std::int16_t* out, std::size_t frames) {
  std::vector<float> mix(frames * OUTPUT_CHANNELS, 0.0f);
  std::vector<HANDLE> toSignal;
  std::vector<std::function<void()>> ended;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (Voice* voice : voices_) {
      if (!voice->playing || voice->lost || !voice->data) continue;
      const SoundData& data = *voice->data;
      const std::size_t blockAlign = data.format.nBlockAlign;
      const int channels = data.format.nChannels;
      if (blockAlign == 0 || channels == 0) continue;
      // An incomplete frame at the end of the data is left out.
      const std::size_t total = data.bytes.size() / blockAlign;
      if (total == 0) continue;
      const DWORD frequency = voice->frequency ? voice->frequency : data.format.nSamplesPerSec;
      // Source frames per output frame: a buffer at half the output rate steps by 0.5, each second
      // value being interpolated.
      const double step = static_cast<double>(frequency) / OUTPUT_RATE;
      const Gains gains = gainsOf(*voice);
      const std::size_t startByte = static_cast<std::size_t>(voice->frame) * blockAlign;
      std::size_t wraps = 0;
      bool reachedEnd = false;
      double frame = voice->frame;
      for (std::size_t i = 0; i < frames; ++i) {
        const auto index = static_cast<std::size_t>(frame);
        const float fraction = static_cast<float>(frame - static_cast<double>(index));
        // The last frame blends into the first when looping, and otherwise into itself, so no read
        // goes past the end.
        const std::size_t next = index + 1 < total ? index + 1 : (voice->looping ? 0 : index);
        auto at = [&](int channel) {
          const float a = sampleAt(data, index, channel);
          return a + (sampleAt(data, next, channel) - a) * fraction;
        };
        float left, right;
        if (channels == 1) {
          left = right = at(0);
        } else {
          left = at(0);
          right = at(1);
          if (gains.mono) left = right = 0.5f * (left + right);
        }
        mix[i * 2] += left * gains.left;
        mix[i * 2 + 1] += right * gains.right;
        frame += step;
        if (frame >= static_cast<double>(total)) {
          if (!voice->looping) {
            reachedEnd = true;
            break;
          }
          // One step can be longer than a short buffer: with 2 frames, position 6 comes back to 0
          // after three wraps.
          while (frame >= static_cast<double>(total)) {
            frame -= static_cast<double>(total);
            ++wraps;
          }
        }
      }
      const std::size_t size = total * blockAlign;
      // The end is counted on through the wraps, so it can be compared with startByte. With size
      // 1000, a pass from byte 900 that wraps once to 100 ends at 1100; offset 50 is then met at
      // 1050 and signalled.
      const std::size_t endByte =
          reachedEnd ? size : wraps * size + static_cast<std::size_t>(frame) * blockAlign;
      for (const auto& [offset, event] : voice->notifications) {
        // This offset stands for the end of play, not for a byte, and fires only when a
        // non-looping voice runs out.
        if (offset == 0xFFFFFFFFu) {
          if (reachedEnd) toSignal.push_back(event);
          continue;
        }
        for (std::size_t at = offset; at < endByte; at += size) {
          if (at >= startByte) {
            toSignal.push_back(event);
            break;
          }
        }
      }
      if (reachedEnd) {
        voice->playing = false;
        // Rewound, so playing the voice again starts from the beginning.
        voice->frame = 0.0;
        if (voice->onEnd) ended.push_back(voice->onEnd);
      } else {
        voice->frame = frame;
      }
    }
  }
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const float scaled = std::round(mix[i] * 32768.0f);
    // Loud voices can add up past full scale; clamping prevents a wrap to the opposite sign.
    out[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
  // mutex_ is free by now, so an onEnd may take it without deadlock.
  for (HANDLE event : toSignal) SetEvent(event);
  for (auto& onEnd : ended) onEnd();
}

AudioOutput* Mixer::output() {
  static std::mutex choosing;
  std::lock_guard<std::mutex> guard(choosing);
  if (!outputChosen_) {
    // Set even if the choice yields null, so a failed choice is not retried on every call.
    outputChosen_ = true;
    output_ = chooseOutput();
  }
  return output_.get();
}

// An output that fails to open is dropped, and output() then returns null without choosing
// another.
void Mixer::installOutput(std::unique_ptr<AudioOutput> output) {
  if (output_) output_->close();
  output_ = std::move(output);
  outputChosen_ = true;
  if (output_ && !output_->isOpen() && !output_->open()) output_.reset();
}

void Mixer::catchUp() {
  if (AudioOutput* out = output()) out->catchUp();
}

void Mixer::reset() {
  if (output_) output_->close();
  output_.reset();
  outputChosen_ = false;
  // Taken only after the output is closed: closing can wait for a device callback that itself
  // needs this lock in render.
  std::lock_guard<std::mutex> guard(mutex_);
  voices_.clear();
}

}  // namespace platform::dsound
