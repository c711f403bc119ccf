/*
 * Keeps one record per touching pair of handles and uses it to turn repeated blows into a single
 * hardest one. meet() finds or starts the pair's record and returns a Touch that points into the
 * map. settle() follows that pointer to lower both blows and raise the stored maxima. The first
 * meet() of a new step erases stale records, so a Touch is only good within its own step.
 */
#include "GameManagement/LastingContacts.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint32_t NO_HANDLE = 0xFFFFFFFF;

bool known(std::uint32_t handle) { return handle != 0 && handle != NO_HANDLE; }

bool sameOrNextStep(std::uint32_t last, std::uint32_t step) { return last == step || last + 1 == step; }

// What a blow adds to the hardest one of its contact; the hardest one follows the blows dealt.
void lowerToTheExcess(std::optional<float>* blow, float* hardest, float threshold, bool continues) {
  if (!blow || !*blow) return;
  const float given = **blow;
  if (continues) {
    const float excess = given - *hardest;
    // With threshold 5 and hardest 20, a blow of 23 is dropped and 20 stays; a later 26 deals 6
    // and becomes the hardest.
    if (!(excess > threshold)) {
      blow->reset();
      return;
    }
    *blow = excess;
  }
  *hardest = std::max(*hardest, given);
}

}  // namespace

void LastingContacts::forgetOlderThan(std::uint32_t step) {
  for (auto it = d_contacts.begin(); it != d_contacts.end();)
    it = sameOrNextStep(it->second.lastStep, step) ? std::next(it) : d_contacts.erase(it);
  d_sweptAt = step;
}

LastingContacts::Touch LastingContacts::meet(std::uint32_t first, std::uint32_t second, std::uint32_t step) {
  Touch touch;
  if (!known(first) || !known(second) || first == second) return touch;
  if (d_sweptAt != step) forgetOlderThan(step);
  // The lower handle fills the upper half, so 7 meeting 3 and 3 meeting 7 share the key
  // 0x0000000300000007.
  const std::uint64_t key = (static_cast<std::uint64_t>(std::min(first, second)) << 32) | std::max(first, second);
  auto [it, added] = d_contacts.try_emplace(key);
  Contact& contact = it->second;
  touch.d_continues = !added && sameOrNextStep(contact.lastStep, step);
  if (!touch.d_continues) contact = Contact{};
  contact.lastStep = step;
  touch.d_contact = &contact;
  touch.d_firstIsLow = first < second;
  return touch;
}

void LastingContacts::settle(const Touch& touch, std::optional<float>* firstBlow, float firstThreshold,
                             std::optional<float>* secondBlow, float secondThreshold) {
  Contact* contact = touch.d_contact;
  if (!contact) return;
  float* firstHardest = touch.d_firstIsLow ? &contact->hardestLow : &contact->hardestHigh;
  float* secondHardest = touch.d_firstIsLow ? &contact->hardestHigh : &contact->hardestLow;
  lowerToTheExcess(firstBlow, firstHardest, firstThreshold, touch.d_continues);
  lowerToTheExcess(secondBlow, secondHardest, secondThreshold, touch.d_continues);
}

LastingContacts& lastingContacts() {
  static LastingContacts contacts;
  return contacts;
}
