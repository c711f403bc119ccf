#pragma once
// An effect object that only records how it is started and stopped: tests register it with a
// plain manager of the effect-object id where the effect manager itself is not the subject.
#include "GameObjects/GameEffect.h"

namespace testing_support {

class RecordingEffect : public CGameEffect {
 public:
  const char* getTypeName() const override { return "RecordingEffect"; }
  std::int32_t getEffectType() const override { return EFFECT_EFFECT; }
  bool start(const Vector3& position, const Matrix3x3&, void*) override {
    ++starts;
    startedAt = position;
    live = true;
    return true;
  }
  bool stop() override {
    ++stops;
    live = false;
    return true;
  }
  static CResource* factory(std::uint32_t) { return new RecordingEffect; }

  bool live = false;
  int starts = 0, stops = 0;
  Vector3 startedAt{0.0f, 0.0f, 0.0f};
};

}  // namespace testing_support
