#pragma once
// ===========================================================================================
// What the player machine's animation scheduler and control ask of one animation channel:
// the direct operations of a boned animation instance on one of its animations, its play
// (switch at once) and blend (switch through the tween table), and the current animation's
// record. CBonedAnimAccess answers over a CBonedAnimInstance; tests script their own.
//
// An id the channel's group does not hold never reaches the instance (whose unknown id stops
// the program): the operation does nothing and the queries answer 0 or false.
// ===========================================================================================
#include <cstdint>

class CBonedAnimInstance;

// The current animation of a channel: id, position 0..1, direction (0 forwards, 1 backwards)
// and playback speed.
struct TCurrentAnim {
  std::int32_t id = -1;
  float position = 0.0f;
  std::uint32_t direction = 0;
  float speed = 1.0f;
};

class CAnimAccess {
 public:
  virtual ~CAnimAccess() = default;

  virtual bool hasAnim(std::int32_t id) = 0;
  // False (and *out untouched) while the channel plays nothing.
  virtual bool GetCurrentAnim(TCurrentAnim* out) = 0;
  virtual void SetAnimSpeed(std::int32_t id, float speed) = 0;
  virtual void SetAnimTimeMs(std::int32_t id, float ms) = 0;
  // Speed = duration / ms.
  virtual void SetAnimPlayTime(std::int32_t id, float ms) = 0;
  virtual void SetAnimDirection(std::int32_t id, std::uint32_t direction) = 0;
  virtual void JumpToAnimEnd(std::int32_t id) = 0;
  virtual bool IsAnimFinished(std::int32_t id) = 0;
  virtual float GetAnimDuration(std::int32_t id) = 0;
  virtual float GetAnimTimeMs(std::int32_t id) = 0;
  virtual float GetAnimPosition(std::int32_t id) = 0;
  virtual void play(std::int32_t id) = 0;
  virtual void blend(std::int32_t id) = 0;
  // The hold pose: the current animation has come to rest, and the channel plays on again.
  virtual bool isSettled() = 0;
  virtual void resume() = 0;

  // The current animation's id, or -1.
  std::int32_t currentAnimId() {
    TCurrentAnim current;
    return GetCurrentAnim(&current) ? current.id : -1;
  }
};

class CBonedAnimAccess : public CAnimAccess {
 public:
  explicit CBonedAnimAccess(CBonedAnimInstance* instance) : instance(instance) {}

  bool hasAnim(std::int32_t id) override;
  bool GetCurrentAnim(TCurrentAnim* out) override;
  void SetAnimSpeed(std::int32_t id, float speed) override;
  void SetAnimTimeMs(std::int32_t id, float ms) override;
  void SetAnimPlayTime(std::int32_t id, float ms) override;
  void SetAnimDirection(std::int32_t id, std::uint32_t direction) override;
  void JumpToAnimEnd(std::int32_t id) override;
  bool IsAnimFinished(std::int32_t id) override;
  float GetAnimDuration(std::int32_t id) override;
  float GetAnimTimeMs(std::int32_t id) override;
  float GetAnimPosition(std::int32_t id) override;
  void play(std::int32_t id) override;
  void blend(std::int32_t id) override;
  bool isSettled() override;
  void resume() override;

  CBonedAnimInstance* instance;
};
