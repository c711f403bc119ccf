// The coms manager's display: the main channel on the message bar with its speech stream,
// the vital channel and the message boxes, and the effect slots of vital samples.
#include "Audio/AudioManager.h"
#include "Audio/WavFile.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/hud/ComsInternal.h"
#include "Fenwold/hud/HudMessagePool.h"
#include "Fenwold/hud/MessageBar.h"
#include "utility/Log.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr std::uint32_t COMS_DEBUG = 1u;
constexpr std::int32_t SAMPLE_CATEGORY = 1;

float speechVolume() {
  const std::int32_t v = feLink().SpeechVolume;
  return static_cast<float>(v < 0 ? 0 : v) * 0.1f;
}

bool canStream(const ComsMessage& m) { return m.samplePath[0] != 0 && feLink().GameDemo == 0; }

std::int32_t openSpeech(const ComsMessage& m) {
  CAudioManager* a = comsAudio();
  return a ? a->openStream(m.samplePath, false, speechVolume(), 0) : -1;
}

HudTextRecord barRecord(const ComsDisplay& d) {
  HudTextRecord r;
  r.wordsPerMinute = 60;
  r.duration = d.scrollingTextSpeed;
  r.colour = 0xFFFFFFFFu;
  r.font_size = SMALL_FONT;
  r.flags = 5;
  r.x = 0.5f;
  r.y = d.scrollingTextBarYpos;
  r.centred = true;
  r.wrapWidth = -1;
  return r;
}

HudTextRecord boxRecord(const ComsMessage& m) {
  HudTextRecord r;
  r.wordsPerMinute = 60;
  r.duration = 3000;
  r.colour = 0xFFFFFFFFu;
  r.font_size = m.largeText ? LARGE_FONT : SMALL_FONT;
  r.flags = 5;
  r.x = m.x;
  r.y = m.y;
  r.centred = m.centred != 0;
  r.wrapWidth = m.wrapWidth;
  return r;
}

// The game time a message's speech ends: its sample's length from now.
std::uint32_t speechEnd(const ComsManagerState& m, const ComsMessage& message) {
  return m.now + comsSampleLength(message.samplePath);
}

std::int32_t showInBox(ComsDisplay& d, const ComsMessage& m) {
  if (!m.hasText) return -1;
  const HudTextRecord r = boxRecord(m);
  return d.pool->add(m.text.c_str(), &r);
}

bool recentlyRequested(const ComsMessage& next, const ComsMessage& current) {
  return next.requestTime - current.requestTime < COMS_REPEAT_WINDOW_MS;
}

// The same text (its first 20 characters, case ignored) and the same sample, asked for
// again within five seconds.
bool repeats(const ComsMessage& next, const ComsMessage& current) {
  bool sameText = !next.hasText && !current.hasText;
  if (next.hasText && current.hasText && recentlyRequested(next, current)) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    sameText = true;
    for (std::size_t i = 0; i < 20; ++i) {
      const char16_t a = i < next.text.size() ? next.text[i] : 0, b = i < current.text.size() ? current.text[i] : 0;
      if (lower(a) != lower(b)) {
        sameText = false;
        break;
      }
      if (!a) break;
    }
  }
  const bool nextSample = next.samplePath[0] != 0, currentSample = current.samplePath[0] != 0;
  bool sameSample = !nextSample && !currentSample;
  if (nextSample && currentSample && recentlyRequested(next, current))
    sameSample = strncasecmp(next.samplePath, current.samplePath, std::strlen(next.samplePath)) == 0;
  return sameText && sameSample;
}

// Busy while its text still shows or its speech still plays; otherwise the first vital
// message with the interrupt byte takes the channel and stops everything else.
bool vitalInterruptStep(ComsManagerState& m) {
  ComsDisplay& d = m.display;
  const bool showing = d.vitalHasMessage && d.vitalMessage.hasText && m.now < d.vitalTextEnd;
  const bool speaking = d.vitalSpeaking && m.now < d.vitalSpeechEnd;
  if (showing || speaking) return true;
  auto& vital = m.queues[ComsRequest::TYPE_VITAL];
  for (auto it = vital.begin(); it != vital.end(); ++it) {
    if (!it->interrupt) continue;
    comsStopMainChannel(d);
    comsClearVitalChannel(d);
    d.vitalMessage = *it;
    d.vitalHasMessage = true;
    d.vitalBox = showInBox(d, d.vitalMessage);
    const HudTextRecord box = boxRecord(d.vitalMessage);
    const std::int32_t reading = (box.flags & HUDTEXT_TIMED_BY_TEXT)
                                     ? hudReadingTime(d.vitalMessage.text.c_str(), box.wordsPerMinute, box.duration)
                                     : box.duration;
    d.vitalTextEnd = m.now + static_cast<std::uint32_t>(reading > 0 ? reading : 0);
    if (canStream(d.vitalMessage)) {
      d.vitalStream = openSpeech(d.vitalMessage);
      d.vitalSpeaking = true;
      d.vitalSpeechEnd = speechEnd(m, d.vitalMessage);
    }
    vital.erase(it);
    return true;
  }
  comsClearVitalChannel(d);
  return false;
}

// QUARNEL_TRACE: what the main channel put on the message bar and which speech it started,
// so that a run can tell when a radio message reached the player.
void traceMainMessage(const ComsDisplay& d) {
  if (!traceEnabled()) return;
  std::string shown;
  if (d.bar->isActive())
    for (char16_t c : d.mainMessage.text) shown += static_cast<char>(c < 0x80 ? c : '?');
  trace("coms: bar \"%s\" speech \"%s\" stream %d", shown.c_str(), d.mainMessage.samplePath, d.mainStream);
}

void serveMainChannel(ComsManagerState& m, std::deque<ComsMessage>& queue) {
  ComsDisplay& d = m.display;
  if (d.bar->isActive() || d.mainSpeaking) {
    if (!d.mainSpeaking) return;
    debugPrintf(COMS_DEBUG, "COMS: Were asking for handle %d\n", d.mainStream);
    if (m.now < d.mainSpeechEnd) return;
    debugPrintf(COMS_DEBUG, "COMS: stop\n");
    // The sound keeps to the game's time: what a slower device has not played yet is cut.
    if (d.mainStream != -1)
      if (CAudioManager* a = comsAudio()) a->closeStream(d.mainStream);
    d.mainStream = -1;
    d.mainSpeaking = false;
    // Called once: the message keeps its place for the repeat test only.
    const ComsCallback callback = d.mainMessage.callback;
    d.mainMessage.callback = nullptr;
    if (callback) callback(d.mainMessage.callbackArgument);
    return;
  }
  if (queue.empty()) return;
  ComsMessage next = std::move(queue.front());
  queue.pop_front();
  if (d.mainHasMessage && repeats(next, d.mainMessage)) return;
  d.mainMessage = std::move(next);
  d.mainHasMessage = true;
  if (d.mainMessage.hasText && feLink().Subtitles) {
    const HudTextRecord r = barRecord(d);
    d.bar->show(d.mainMessage.text.c_str(), &r);
  }
  if (canStream(d.mainMessage)) {
    d.mainStream = openSpeech(d.mainMessage);
    d.mainSpeaking = true;
    d.mainSpeechEnd = speechEnd(m, d.mainMessage);
  }
  debugPrintf(COMS_DEBUG, "COMS: start handle %d\n", d.mainStream);
  traceMainMessage(d);
}

void serveVitalQueue(ComsManagerState& m) {
  ComsDisplay& d = m.display;
  CAudioManager* a = comsAudio();
  for (const ComsMessage& message : m.queues[ComsRequest::TYPE_VITAL]) {
    showInBox(d, message);
    if (!message.samplePath[0] || !a) continue;
    for (ComsDisplay::EffectSlot& slot : d.slots) {
      if (slot.effect != -1) continue;
      slot.sample = a->loadSample(message.samplePath, SAMPLE_CATEGORY);
      if (!slot.sample) break;
      slot.effect = a->playEffect(slot.sample, 0, false, speechVolume(), 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, -1, 0, 1);
      if (slot.effect == -1) {
        a->releaseSample(slot.sample);
        slot.sample = 0;
      }
      break;
    }
  }
  m.queues[ComsRequest::TYPE_VITAL].clear();
}

void releaseFinishedEffects(ComsDisplay& d) {
  CAudioManager* a = comsAudio();
  if (!a) return;
  for (ComsDisplay::EffectSlot& slot : d.slots) {
    if (slot.effect == -1 || !a->isEffectFinished(slot.effect)) continue;
    a->releaseSample(slot.sample);
    slot = ComsDisplay::EffectSlot{};
  }
}

}  // namespace

void comsStopEffects(ComsDisplay& d) {
  CAudioManager* a = comsAudio();
  for (ComsDisplay::EffectSlot& slot : d.slots) {
    if (slot.effect != -1 && a) {
      a->Stop(slot.effect);
      a->releaseSample(slot.sample);
    }
    slot = ComsDisplay::EffectSlot{};
  }
}

void comsStopMainChannel(ComsDisplay& d) {
  if (d.bar) d.bar->expire();
  // The speech counts as ended, not as never spoken: the cut-off message still calls back
  // once the main channel is served again.
  if (d.mainStream != -1)
    if (CAudioManager* a = comsAudio()) a->closeStream(d.mainStream);
  d.mainStream = -1;
  d.mainSpeechEnd = 0;
  if (d.pool) d.pool->clearAll();
  comsStopEffects(d);
}

void comsClearVitalChannel(ComsDisplay& d) {
  if (d.vitalStream != -1)
    if (CAudioManager* a = comsAudio()) a->closeStream(d.vitalStream);
  d.vitalHasMessage = false;
  d.vitalMessage = ComsMessage{};
  d.vitalStream = -1;
  d.vitalBox = -1;
  d.vitalSpeaking = false;
  d.vitalTextEnd = 0;
}

std::uint32_t comsSampleLength(const char* path) {
  if (!path || !path[0]) return 0;
  CWavFile file;
  if (!file.Open(path, false)) return 0;
  const std::uint64_t bytes = file.GetDataLength(), perSecond = file.GetAvgBytesPerSec();
  file.Close();
  return perSecond > 0 ? static_cast<std::uint32_t>(bytes * 1000 / perSecond) : 0;
}

void comsUpdateDisplay(ComsManagerState& m) {
  // The bar pages by the game time: stepped here, a page ends at the same step however often
  // the HUD is drawn.
  m.display.bar->update(nullptr);
  auto& main = m.queues[ComsRequest::TYPE_SCRIPTED].empty() ? m.queues[ComsRequest::TYPE_GENERAL]
                                                             : m.queues[ComsRequest::TYPE_SCRIPTED];
  if (vitalInterruptStep(m)) {
    main.clear();
    m.queues[ComsRequest::TYPE_VITAL].clear();
  } else {
    if (!m.held) serveMainChannel(m, main);
    serveVitalQueue(m);
  }
  releaseFinishedEffects(m.display);
}
