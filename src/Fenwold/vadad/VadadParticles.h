#pragma once
// ===========================================================================================
// The player machine's particle effects by fixed identifier: vapour trails, jet boost,
// death trail and damage smoke. The brain defines them by name at spawn; the motion, the
// states and the control code start and stop them. Each identifier owns fixed live slots
// fed by one of seven attachment records that the machine keeps up to date.
//
//   CVadadParticles particles;
//   particles.define("vapour", CVadadParticles::KIND_TRAIL, CVadadParticles::JET_VAPOUR_TRAIL);
//   particles.attachments[1].points[0] = wingTip;   // every step
//   particles.start(CVadadParticles::JET_VAPOUR_TRAIL);
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CBlock;

class CVadadParticles {
 public:
  static constexpr std::int32_t MAX_VADAD_PARTICLES = 13;
  static constexpr std::int32_t NUM_ATTACHMENTS = 7;  // records 1..7
  static constexpr std::int32_t NUM_LIVE_SLOTS = 15;  // slots 1..15
  static constexpr std::int32_t KIND_POINT = 1;
  static constexpr std::int32_t KIND_TRAIL = 2;
  enum : std::int32_t { JET_VAPOUR_TRAIL = 0, JET_BOOST = 2, JET_DEATH_TRAIL = 3 };

  // The points an effect follows: one for smoke, two for a pair of trails.
  struct Attachment {
    Vector3 points[2];
  };
  struct Definition {
    std::int32_t typeId = -1;  // effect definition; -1 when undefined
    std::int32_t kind = 0;
  };

  CVadadParticles() = default;
  // Gives up every live slot (a running effect plays out by itself).
  ~CVadadParticles();
  CVadadParticles(const CVadadParticles&) = delete;
  CVadadParticles& operator=(const CVadadParticles&) = delete;

  // The effect definition of that name (added to the effect manager when absent) under id;
  // an id of 13 or more, or a definition that cannot be had, is reported and refused.
  bool define(const char* name, std::int32_t kind, std::int32_t id);
  // Registers every definition a VadadParticleEffects block names; a missing key is
  // reported with the file and skipped. Returns how many were defined.
  std::int32_t defineFromBlock(const CBlock* block, const char* fileName);
  // Starts the identifier's empty slots; running ones are left alone.
  void start(std::int32_t id);
  void stop(std::int32_t id);
  bool isRunning(std::int32_t id) const;

  std::int32_t NumDefinitions = 0;
  Definition definitions[MAX_VADAD_PARTICLES];
  Attachment attachments[NUM_ATTACHMENTS + 1];  // index 0 unused
  std::uint32_t liveSlots[NUM_LIVE_SLOTS + 1] = {};  // resource handles, 0 when empty; index 0 unused
};
