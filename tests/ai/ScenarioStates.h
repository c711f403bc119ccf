#pragma once
// Eight states shared by many machines, the way one animation group's states serve every
// unit: each machine keeps its own data, and every answer is a hash of the machine's seed,
// its update count and the state, so that thousands of machines wander through the states
// differently yet reproducibly. fstate_reference.py holds the same states in Python.
//
// States 0 to 6 start when their test's hash is a multiple of 5; state 7 never accepts and
// is the default. begin sets a timer of 1 to 4 updates and DURING (and answers true one
// time in three); during counts the timer down and hands on to END at 0; end hands back to
// SELECT, counts a turn and answers true one time in two. The turns enter every hash, so a
// choice made again within one update sees fresh answers rather than repeating a cycle.
#include "ai/FState.h"

#include <cstdint>

namespace fstate_scenario {

constexpr std::int32_t NUM_STATES = 8;

struct ScenarioData : CFStateData {
  std::uint32_t seed = 0;
  std::uint32_t step = 0;  // updates of this machine so far, counted by its owner
  std::uint32_t timer = 0;
  std::uint32_t turns = 0;  // ends so far
};

inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

inline std::uint32_t machineSeed(std::uint32_t machine) { return machine * 7919u + 1u; }

class ScenarioState : public CFState {
 public:
  explicit ScenarioState(std::int32_t id) : m_id(static_cast<std::uint32_t>(id)) {}

  bool test(CFStateData* data) override {
    return m_id != NUM_STATES - 1 && hash(data, m_id) % 5 == 0;
  }
  bool begin(CFStateData* data) override {
    auto* d = static_cast<ScenarioData*>(data);
    d->timer = 1 + hash(data, m_id + 8) % 4;
    d->type = CFStateData::DURING;
    return hash(data, m_id + 16) % 3 == 0;
  }
  bool during(CFStateData* data) override {
    auto* d = static_cast<ScenarioData*>(data);
    if (d->timer > 0) --d->timer;
    if (d->timer > 0) return true;
    d->type = CFStateData::END;
    return false;
  }
  bool end(CFStateData* data) override {
    data->type = CFStateData::SELECT;
    const bool stop = (hash(data, m_id + 24) & 1) == 0;
    ++static_cast<ScenarioData*>(data)->turns;
    return stop;
  }
  std::int32_t getId() override { return static_cast<std::int32_t>(m_id); }

 private:
  static std::uint32_t hash(CFStateData* data, std::uint32_t salt) {
    const auto* d = static_cast<const ScenarioData*>(data);
    return mix(d->seed, d->step, salt + 32 * d->turns);
  }
  std::uint32_t m_id;
};

}  // namespace fstate_scenario
