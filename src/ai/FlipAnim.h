#pragma once
// Flip animations: a unit animated by playing morph model sets. Each animation is a run of
// whole-mesh frames with a duration, the distance and turn one run carries, a transition
// frame at which it starts and may be left, tween times to the other animations and a
// collision offset per frame. A flip group holds up to MAX_FLIP_ANIMS animations of one
// kind of unit; each body gets a flip instance whose state machine plays one animation at
// a time, each animation being one state.
//
//   CFlipAnimGroup group;
//   group.addAnimation("data\\anims\\unit\\walk.txt", 0, "0,250");
//   CAnimInstance* look = group.createInstance();
//   look->playLoop(0);
//   look->animate();           // once per logic step, on the game clock
//   look->renderInstance(nullptr);
#include "ai/ObjAnim.h"
#include "animation/ScriptReader.h"

#include <cstdint>

class CFlipAnimGroup;
class CModelSetHandler;

constexpr std::int32_t MAX_FLIP_ANIMS = 51;
constexpr std::int32_t MAX_FLIP_COLLISION_OFFSETS = 64;
// Each frame costs a vertex buffer set of the morph model before its file is even read: a
// count above this is a damaged script, not an animation.
constexpr std::int32_t MAX_FLIP_FRAMES = 1024;
// Longest file or model name an animation takes, terminator excluded: 255.
constexpr std::uint32_t FLIP_NAME_LIMIT = 256;
constexpr std::uint32_t MAT_NAME_LENGTH = 32;

// The "MODEL_ANIM" block of one animation file.
class CFlipAnimScript : public CScriptReader {
 public:
  // Binds the keys; every value starts from its default, so nothing of the last file read stays.
  void attach(CIniManager* iniManager) override;
  // Frames, time and transition frame must make an animation; anything else stops the program.
  // The time becomes milliseconds.
  void finish() override;

  std::int32_t d_numFrames = 0;
  char d_modelHeader[512] = {};
  std::int32_t d_transitionFrame = 0;
  float d_time = 0.0f;
  float d_distX = 0.0f;
  float d_angleZ = 0.0f;
  Vector3 d_collisionOffsets[MAX_FLIP_COLLISION_OFFSETS] = {};
};

// One animation, and its state in every instance's machine.
class CFlipAnim : public CFState {
 public:
  CFlipAnim(CFlipAnimGroup* group, const CFlipAnimScript& script, std::int32_t animId, const char* tween,
            const char* folder);
  ~CFlipAnim() override;
  CFlipAnim(const CFlipAnim&) = delete;
  CFlipAnim& operator=(const CFlipAnim&) = delete;

  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return d_animId; }

  // Whether the animation could be made: its model set is there to draw.
  bool isValid() const { return d_valid; }
  // The tween time (ms) to the animation of id; 0 for ids the table does not hold.
  float getTweenTime(std::int32_t id) const;
  // The collision offset of frame, 0 for frames past the animation's.
  Vector3 getCollisionOffset(std::int32_t frame) const;

  // Makes the handler of a new animation; tests put in their own.
  using HandlerFactory = CModelSetHandler* (*)();
  static HandlerFactory s_handlerFactory;

  CModelSetHandler* d_pModels = nullptr;
  char d_file[512] = {};
  std::int32_t d_numModels = 0;
  std::int32_t d_transitionFrame = 0;
  float d_time = 0.0f;  // ms a run
  float d_msPerFrame = 0.0f;
  std::int32_t d_animId = 0;
  CFlipAnimGroup* d_pMyGroup = nullptr;
  float d_distX = 0.0f;   // distance a second
  float d_angleZ = 0.0f;  // angle a second
  float d_tweenTimes[MAX_FLIP_ANIMS] = {};
  Vector3* d_pCollisionOffsets = nullptr;

 private:
  // One step of the tween into the desired animation; true while it runs.
  bool tweenStep(CAnimationParam* p);

  bool d_valid = false;
};

class CFlipAnimInstance : public CAnimInstance {
 public:
  explicit CFlipAnimInstance(CFlipAnimGroup* group);
  ~CFlipAnimInstance() override = default;

  void hold() override;
  void playOnce(std::int32_t id) override;
  void playLoop(std::int32_t id) override;
  void animate() override;
  std::int32_t renderInstance(const TCascadedNode* transform) override;
  void setSpeedProportion(float proportion) override;
  void setMoveDistance(float distance) override;
  void setTurnAngle(float angle) override;
  void setMaterialColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, const char* matName) override;

  CFStateMgr& stateMgr() { return d_stateMgr; }
  inline CFlipAnimGroup* group() const;

  std::uint8_t d_tint[3] = {};
  char d_matName[MAT_NAME_LENGTH] = {};
  std::uint32_t d_matHandle = 0xFFFFFFFF;  // none

 private:
  CFStateMgr d_stateMgr{false};
};

class CFlipAnimGroup : public CObjAnimGroup {
 public:
  CFlipAnimGroup() = default;
  ~CFlipAnimGroup() override;

  // tween: comma-separated tween times (ms) to the animations of id 0, 1, ...
  bool addAnimation(const char* file, std::int32_t id, const char* tween) override;
  CAnimInstance* createInstance() override;
  std::int32_t findAnimation(std::int32_t id) override;
  std::int32_t renderInstance(CAnimInstance* instance, const TCascadedNode* transform) override;
  void animateInstance(CAnimationParam* param) override;
  bool getAnimMotion(std::int32_t id, float* anglePerSecond, float* distancePerSecond) override;
  bool getBoundingSphere(std::int32_t id, std::int32_t ignored, Vector3* centre, float* radius) override;
  CModel* getModel() override;

  // The animation of id, null when absent.
  CFlipAnim* getAnim(std::int32_t id);
  // The collision offset of the instance's frame (while tweening, the new animation's entry
  // at the old frame number, kept within its table); zero when it has no animation.
  Vector3 collisionOffsetOf(const CAnimationParam& param);

  CFlipAnimScript d_script;
  CFlipAnim* d_pModelDefs[MAX_FLIP_ANIMS] = {};
  std::uint32_t d_numAnims = 0;
};

inline CFlipAnimGroup* CFlipAnimInstance::group() const { return static_cast<CFlipAnimGroup*>(d_pMyGroup); }

// The folder of a file name as the game forms it: up to its last separator, without
// separators right before it; "" when it has none.
void flipFolderOf(const char* file, char* folder, std::size_t size);
// folder and name joined with one "\" (name alone when folder is empty); false when it does
// not fit size.
bool flipJoinPath(const char* folder, const char* name, char* out, std::size_t size);
