#pragma once
// The ping table: this node's network clock and, per peer, the 32 best-kept half round
// trips. A client steps its clock towards the server's from good echoes; the server's
// clock is never adjusted.
#include <cstdint>
#include <vector>

namespace net {

class NodeLink;

constexpr std::uint32_t PING_SAMPLES = 32;
constexpr std::uint32_t SERVER_PEERS = 16;
constexpr std::uint32_t MAX_CLOCK_STEP = 600000;  // ms between ticks; more is an impossible state
constexpr std::uint32_t MAX_HALF_ROUND_TRIP = 600000;

enum PingState : std::uint8_t { PING_PERIODIC = 0, PING_EVERY_TICK = 1, PING_NEVER = 2 };

struct PingSample {
  std::uint32_t halfRoundTrip = 0;
  std::uint32_t takenAt = 0;  // network clock
};

struct PeerRecord {
  std::uint8_t state = PING_PERIODIC;
  std::int32_t peer = -1;
  PingSample samples[PING_SAMPLES];
  std::uint32_t sampleCount = 0;
  std::int32_t chosenDelay = -1;

  // The sample about a fifth of the way up from the smallest.
  void chooseDelay();
  void addSample(std::uint32_t halfRoundTrip, std::uint32_t now);
};

class PingTable {
 public:
  PingTable(bool server, NodeLink* link);

  // Advances the network clock by the system clock's step (taken modulo 2^32, so the
  // timer's wrap is an ordinary step) and sends the pings that are due.
  void tick();
  // Answers a ping or takes the sample of an echo; the message is 15 bytes or more.
  void handlePing(const std::uint8_t* message, std::uint32_t size);

  bool hasEnoughSamples(std::uint16_t nodeId) const;
  std::int32_t delayOf(std::uint16_t nodeId) const;
  PeerRecord& recordOf(std::uint16_t nodeId);
  bool addPeer(std::uint16_t nodeId);
  bool removePeer(std::uint16_t nodeId);

  std::uint32_t networkClock() const { return m_clock; }
  void setNetworkClock(std::uint32_t clock) { m_clock = clock; }
  // The system clock becomes the reference for the next step.
  void resyncSystemClock();
  std::uint32_t recordsInUse() const { return m_inUse; }

 private:
  PeerRecord* find(std::uint16_t nodeId);
  const PeerRecord* find(std::uint16_t nodeId) const;
  bool sendPing(std::uint16_t peer, std::uint32_t offset7, std::uint32_t offset11);

  std::uint32_t m_clock = 0;
  std::uint32_t m_lastSystem = 0;
  std::uint32_t m_nextPing = 0;
  std::vector<PeerRecord> m_records;
  std::uint32_t m_inUse = 0;
  bool m_server;
  NodeLink* m_link;
  PeerRecord m_dummy;
};

}  // namespace net
