#pragma once
// Boned animation: a group of up to MAX_ANIMS skeletal animations of one kind of unit, each
// a CModelAnim bound to its own model instance, with a tween table saying when a switch from
// one animation to another may happen and how long the two are blended. Every unit gets an
// instance: a state machine whose states are the group's animations.
//
//   group.addAnimation("data\\anims\\walk.ini", 0, "data\\anims\\walk_tween.ini");
//   CAnimInstance* inst = group.createInstance();
//   inst->playLoop(0);
//   inst->animate();   // once per logic step
#include "ai/ObjAnim.h"
#include "animation/BonedAnimDef.h"

#include <cstdint>

class CBonedAnimGroup;
class CModelAnim;
class CModelInst;
struct TCascadedNode;

// "NUM_TWEEN_DATA": how many tween entries the tween file holds.
class CNumTweenReader : public CScriptReader {
 public:
  void attach(CIniManager* iniManager) override;
  void finish() override {}
  std::int32_t numTweens = 0;
};

// "TWEEN_DATA": entries 0 .. count-1 of one animation's tween table.
class CTweenDataReader : public CScriptReader {
 public:
  void attach(CIniManager* iniManager) override;
  void finish() override {}
  std::int32_t count = 0;  // entries to bind, set before reading
  TTweenInfo tweens{};
};

class CBonedAnim : public CFState {
 public:
  CBonedAnim(CBonedAnimGroup* group, const CBonedAnimDef& def, std::int32_t animId);
  ~CBonedAnim() override;

  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return id; }

  CModelInst* InstantiateModel();
  CModelInst* AcquireModel();

  CModelInst* modelInst = nullptr;
  CModelAnim* pAnimInst = nullptr;
  char d_file[BONED_ANIM_NAME_SIZE] = {};
  std::uint32_t transitionFrame = 0;
  std::int32_t id = 0;
  CBonedAnimGroup* d_pMyGroup = nullptr;
  std::uint32_t modelHandle = 0;
};

class CBonedAnimInstance : public CAnimInstance {
 public:
  explicit CBonedAnimInstance(CBonedAnimGroup* group);

  void hold() override;
  void playOnce(std::int32_t id) override;
  void playLoop(std::int32_t id) override;
  void animate() override;
  std::int32_t renderInstance(const TCascadedNode* transform) override;
  void setSpeedProportion(float proportion) override;
  void setMoveDistance(float distX) override;
  void setTurnAngle(float angleZ) override;

  float GetAnimDuration(std::int32_t id);
  void SetAnimPlayTime(std::int32_t id, float ms);
  void SetAnimSpeed(std::int32_t id, float speed);
  void JumpToAnimEnd(std::int32_t id);
  bool IsAnimFinished(std::int32_t id);
  void SetAnimTimeMs(std::int32_t id, float ms);
  void SetAnimDirection(std::int32_t id, std::uint32_t direction);
  std::int32_t GetAnimTimeMs(std::int32_t id);
  float GetAnimPosition(std::int32_t id);
  CBonedAnim* GetCurrentAnim();

  CFStateMgr& stateMgr() { return d_stateMgr; }
  inline CBonedAnimGroup* group() const;

 private:
  // The animation of id; an id the group does not know stops the program.
  CBonedAnim* knownAnim(std::int32_t id);

  CFStateMgr d_stateMgr{false};
};

class CBonedAnimGroup : public CObjAnimGroup {
 public:
  CBonedAnimGroup() = default;
  ~CBonedAnimGroup() override;

  bool addAnimation(const char* scriptFile, std::int32_t id, const char* tweenFile) override;
  CAnimInstance* createInstance() override;
  std::int32_t findAnimation(std::int32_t id) override;
  // -2 while the instance has no play mode; else the level its playing model drew.
  std::int32_t renderInstance(CAnimInstance* instance, const TCascadedNode* transform) override;
  void animateInstance(CAnimationParam* param) override;
  // Boned animations carry no motion of their own: both values 0, and false.
  bool getAnimMotion(std::int32_t id, float* anglePerSecond, float* distancePerSecond) override;

  CBonedAnim* GetAnim(std::int32_t position);
  TTweenPair GetTween(std::int32_t source, std::int32_t dest);

  CBonedAnim* anims[MAX_ANIMS] = {};
  std::int32_t d_numAnims = 0;
  TTweenInfo tweens[MAX_ANIMS] = {};
  CBonedAnimDef definition;
  CNumTweenReader numTweenReader;
  CTweenDataReader tweenReader;
};

inline CBonedAnimGroup* CBonedAnimInstance::group() const { return static_cast<CBonedAnimGroup*>(d_pMyGroup); }
