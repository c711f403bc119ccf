/*
 * Keeps a millisecond clock that advances by system time, pings the known peers and turns their
 * echoes into sorted delay samples. A ping carries the sender's clock; the reply returns that
 * value unchanged next to the replier's own clock, so the round trip is measured on one clock. On
 * a client an echo can also step the clock to the estimated remote time. Records are reused in
 * place, and a negative peer marks a free one.
 */
#include "network/PingTable.h"

#include "network/NetFatal.h"
#include "network/NetMessage.h"
#include "network/NodeLink.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Log.h"

#include <utility>

namespace net {

// Needs the samples sorted by ascending half round trip, which addSample sees to. The position is
// 0.21 times the count, cut to a whole number: up to 4 samples give the smallest, 32 give index 6.
void PeerRecord::chooseDelay() {
  if (sampleCount == 0) {
    // A negative delay means that nothing is measured yet; handlePing then accepts an echo of any
    // delay for the clock.
    chosenDelay = -1;
    return;
  }
  // Truncated toward zero as the original arithmetic does: 5 samples pick position 1.
  const double position = -6.72 / (32.0 / static_cast<double>(sampleCount));
  const auto index = static_cast<std::uint32_t>(-static_cast<std::int32_t>(position));
  chosenDelay = static_cast<std::int32_t>(samples[index < sampleCount ? index : sampleCount - 1].halfRoundTrip);
}

void PeerRecord::addSample(std::uint32_t halfRoundTrip, std::uint32_t now) {
  std::uint32_t slot = sampleCount;
  if (sampleCount < PING_SAMPLES) {
    sampleCount += 1;
  } else {
    // The array is ordered by delay, not by age, so the oldest sample has to be searched for by
    // its time.
    slot = 0;
    for (std::uint32_t i = 1; i < PING_SAMPLES; ++i)
      if (samples[i].takenAt < samples[slot].takenAt) slot = i;
  }
  samples[slot] = PingSample{halfRoundTrip, now};
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::uint32_t i = 1; i < sampleCount; ++i) {
      // The comparison must stay strict: swapping equal neighbours would set the flag on every
      // pass and the loop would not end.
      if (samples[i - 1].halfRoundTrip > samples[i].halfRoundTrip) {
        std::swap(samples[i - 1], samples[i]);
        swapped = true;
      }
    }
  }
  chooseDelay();
}

PingTable::PingTable(bool server, NodeLink* link) : m_server(server), m_link(link) {
  m_records.resize(server ? SERVER_PEERS : 1);
  m_lastSystem = timeGetTime();
  // A client has a single record, bound to peer 0 from the start; a server's 16 records start free
  // and are filled by addPeer.
  if (!server) {
    m_records[0].peer = 0;
    m_inUse = 1;
  }
}

// Time that passed since the last tick is dropped instead of being added to the network clock, so
// a long pause does not count towards MAX_CLOCK_STEP.
void PingTable::resyncSystemClock() { m_lastSystem = timeGetTime(); }

void PingTable::tick() {
  const std::uint32_t now = timeGetTime();
  const std::uint32_t dt = now - m_lastSystem;  // modulo 2^32: the wrap is not a step back
  if (dt > MAX_CLOCK_STEP) {
    netFatal("\nping table: system clock stepped too far");
    return;
  }
  m_lastSystem = now;
  m_clock += dt;
  bool pinged = false;
  for (PeerRecord& record : m_records) {
    if (record.peer < 0 || record.state == PING_NEVER) continue;
    // The signed difference keeps the order right when the clock wraps between the two values, as
    // long as they lie less than 2^31 ms apart.
    if (static_cast<std::int32_t>(m_clock - m_nextPing) > 0 || record.state == PING_EVERY_TICK) {
      debugPrintf(1, "\npinging %i @ time %i ", static_cast<int>(record.peer), static_cast<int>(m_clock));
      if (!sendPing(static_cast<std::uint16_t>(record.peer), m_clock, 0))
        debugPrintf(1, "\nfailed trying to ping clients");
      pinged = true;
    }
  }
  // The deadline is shared by the whole table and moves only after the loop, so one peer's ping
  // does not put off the others due in the same tick. The next one falls 2000 to 3999 ms later.
  if (pinged) m_nextPing = m_clock + 2000 + static_cast<std::uint32_t>(crt::rand() % 2000);
}

bool PingTable::sendPing(std::uint16_t peer, std::uint32_t offset7, std::uint32_t offset11) {
  if (!m_link) return false;
  MessagePtr ping = makeMessage(OBJECT_HEADER_SIZE, peer, MSG_PING);
  putU32(ping->data() + OFF_TIME, offset7);
  putU32(ping->data() + OFF_ECHO_TIME, offset11);
  return m_link->sendNow(peer, std::move(ping));
}

void PingTable::handlePing(const std::uint8_t* message, std::uint32_t size) {
  if (size < OBJECT_HEADER_SIZE) return;
  // Brings the clock up to the present first; otherwise the time since the last tick would be
  // missing from the round trip and from the reply.
  tick();
  const std::uint16_t sender = getU16(message + OFF_SENDER);
  const std::uint32_t sent = getU32(message + OFF_TIME);
  const std::uint32_t echoed = getU32(message + OFF_ECHO_TIME);
  // A zero echo field marks a request, which is answered and leaves no sample.
  if (echoed == 0) {
    debugPrintf(1, "\nechoing back ping from %i @ time %i ", static_cast<int>(sender), static_cast<int>(m_clock));
    if (!sendPing(sender, sent, m_clock)) debugPrintf(1, "\nfailed trying to reply to a ping");
    return;
  }
  debugPrintf(4, "\n ping returned - from %i", static_cast<int>(sender));
  PeerRecord* record = find(sender);
  if (!record) return;
  debugPrintf(4, "\n found ping data - time tx %i time rx %i time now %i", static_cast<int>(sent),
              static_cast<int>(echoed), static_cast<int>(m_clock));
  const std::uint32_t half = (m_clock - sent) / 2;
  if (!m_server) {
    // The remote clock was read about half a round trip ago. With 1000 sent, 5040 echoed and the
    // local clock at 1080, half is 40, the estimate 5080 and the clock moves by 4000.
    const std::uint32_t estimate = echoed + half;
    const std::int32_t difference = static_cast<std::int32_t>(estimate - m_clock);
    const std::uint32_t error =
        difference < 0 ? 0u - static_cast<std::uint32_t>(difference) : static_cast<std::uint32_t>(difference);
    // Only an echo no slower than the chosen delay may move the clock, since a slow one makes the
    // estimate less certain. Errors below 3 ms are left alone.
    const bool trusted = record->chosenDelay < 0 || half <= static_cast<std::uint32_t>(record->chosenDelay);
    if (trusted && error >= 3) {
      m_clock = estimate;
      m_lastSystem = timeGetTime();
      debugPrintf(1, "\n adjusting clock - out by %i millisec", static_cast<int>(error));
    }
  }
  // The limit also drops an echo whose sent time is ahead of the clock: 10 ms ahead wraps to a
  // half of 2147483643.
  if (half <= MAX_HALF_ROUND_TRIP) {
    debugPrintf(1, "\nadding good ping to history");
    record->addSample(half, m_clock);
  }
}

PeerRecord* PingTable::find(std::uint16_t nodeId) {
  for (PeerRecord& record : m_records)
    if (record.peer >= 0 && record.peer == nodeId) return &record;
  return nullptr;
}

const PeerRecord* PingTable::find(std::uint16_t nodeId) const {
  for (const PeerRecord& record : m_records)
    if (record.peer >= 0 && record.peer == nodeId) return &record;
  return nullptr;
}

bool PingTable::hasEnoughSamples(std::uint16_t nodeId) const {
  const PeerRecord* record = nodeId == 0 ? &m_records[0] : find(nodeId);
  return record && record->sampleCount > 3;
}

// An unknown node gives 0, while a known one without samples gives -1.
std::int32_t PingTable::delayOf(std::uint16_t nodeId) const {
  const PeerRecord* record = find(nodeId);
  return record ? record->chosenDelay : 0;
}

PeerRecord& PingTable::recordOf(std::uint16_t nodeId) {
  PeerRecord* record = find(nodeId);
  if (record) return *record;
  // Every miss shares this one record and resets it, so what a caller writes there is lost at the
  // next miss.
  m_dummy = PeerRecord();
  return m_dummy;
}

bool PingTable::addPeer(std::uint16_t nodeId) {
  if (m_inUse >= m_records.size() || find(nodeId)) return false;
  for (PeerRecord& record : m_records) {
    if (record.peer >= 0) continue;
    record = PeerRecord();
    record.peer = nodeId;
    m_inUse += 1;
    return true;
  }
  return false;
}

bool PingTable::removePeer(std::uint16_t nodeId) {
  if (m_inUse == 0) return false;
  if (PeerRecord* record = find(nodeId)) {
    *record = PeerRecord();
    m_inUse -= 1;
    return true;
  }
  // Without an exact match a server frees every peer with the same high byte: removing 0x0300 also
  // clears 0x0301 and 0x0302.
  if (!m_server) {
    netFatal("\nping table: removing a peer the client does not have");
    return false;
  }
  bool freed = false;
  for (PeerRecord& record : m_records) {
    if (record.peer < 0 || (record.peer >> 8) != (nodeId >> 8)) continue;
    record = PeerRecord();
    m_inUse -= 1;
    freed = true;
  }
  return freed;
}

}  // namespace net
