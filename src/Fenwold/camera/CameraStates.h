#pragma once
// The per-camera records of the camera states and the handlers that run them. A game camera
// holds one {record, handler} entry per handler in the camera manager's list; the handlers
// are shared by every camera, the records are each camera's own. Every camera operation is
// passed to the handler of the current entry together with that entry's record.
//
//   handler->place(entry.pState, camera);   // the camera's animate
//   handler->applyView(entry.pState, camera);
#include "utility/vectormath.h"

#include <cstdint>

class CGameCamera;
class CGameObject;
class CBlock;

class CCameraState {
 public:
  static constexpr std::int32_t CAMSTATE_PATH = 1;
  static constexpr std::int32_t CAMSTATE_TWEEN = 2;
  static constexpr std::int32_t CAMSTATE_MECH = 3;
  static constexpr std::int32_t CAMSTATE_GOD = 5;

  virtual ~CCameraState() = default;
  virtual std::int32_t GetType() const = 0;
};

// A dolly shot's progress along its two paths (0 to 1).
class CPathCameraState : public CCameraState {
 public:
  std::int32_t GetType() const override { return CAMSTATE_PATH; }
  float progress = 0.0f;
  // The side row of the last view that had one: a view straight down keeps it.
  Vector3 lastSide{1.0f, 0.0f, 0.0f};
};

// The chase view keeps nothing of its own.
class CTweenCameraState : public CCameraState {
 public:
  std::int32_t GetType() const override { return CAMSTATE_TWEEN; }
};

class CCameraStateHandler {
 public:
  // owner: the script camera whose parameters made the handler; null for the default ones.
  explicit CCameraStateHandler(CGameObject* owner) : m_pOwner(owner) {}
  virtual ~CCameraStateHandler() = default;
  CCameraStateHandler(const CCameraStateHandler&) = delete;
  CCameraStateHandler& operator=(const CCameraStateHandler&) = delete;

  virtual std::int32_t GetType() const = 0;
  virtual void update(CCameraState* pState, CGameCamera* camera);
  virtual void onCollision(CCameraState* pState, CGameCamera* camera, CGameObject* other, const Vector3& point,
                           const Vector3& normal);
  virtual void onContact(CCameraState* pState, CGameCamera* camera, CGameObject* other);
  virtual void contactsDone(CCameraState* pState, CGameCamera* camera);
  // Sets the camera's position and orientation for this step.
  virtual bool place(CCameraState* pState, CGameCamera* camera);
  // Loads the camera into the scene.
  virtual void applyView(CCameraState* pState, CGameCamera* camera);
  virtual void exit(CCameraState* pState, CGameCamera* camera);
  virtual void enter(CCameraState* pState, CGameCamera* camera);
  // Once, after the level's objects exist (the owner asks).
  virtual void resolve() {}

  CGameObject* getOwner() const { return m_pOwner; }
  // A new record of this handler's kind; null for a kind without one.
  CCameraState* createState() const;

 private:
  CGameObject* m_pOwner;
};

// A dolly shot: the camera runs along one level path while looking at a point running
// along another, both at the same progress.
class CPathCameraHandler : public CCameraStateHandler {
 public:
  using CCameraStateHandler::CCameraStateHandler;
  ~CPathCameraHandler() override;
  // "dolly_path", "target_path", "speed", "timeout" and the optional "on_complete"; a missing
  // key is reported and leaves its default.
  void readParameters(const CBlock* block);
  std::int32_t GetType() const override { return CCameraState::CAMSTATE_PATH; }
  void update(CCameraState* pState, CGameCamera* camera) override;
  void onContact(CCameraState* pState, CGameCamera* camera, CGameObject* other) override;
  void contactsDone(CCameraState* pState, CGameCamera* camera) override;
  bool place(CCameraState* pState, CGameCamera* camera) override;
  void applyView(CCameraState* pState, CGameCamera* camera) override;
  void exit(CCameraState* pState, CGameCamera* camera) override;
  void enter(CCameraState* pState, CGameCamera* camera) override;
  void resolve() override;

  char* m_pDollyPathName = nullptr;
  char* m_pTargetPathName = nullptr;
  std::int32_t dollyPathIdx = -1;
  std::int32_t targetPathIdx = -1;
  float speed = 0.0f;                    // progress per placement
  std::int32_t timeout = 0;              // read, not used
  char* m_pOnCompleteName = nullptr;     // the state to go to at the end; may be null
};

// A fixed chase view 200 behind and 100 above the machine.
class CTweenCameraHandler : public CCameraStateHandler {
 public:
  using CCameraStateHandler::CCameraStateHandler;
  std::int32_t GetType() const override { return CCameraState::CAMSTATE_TWEEN; }
  void update(CCameraState* pState, CGameCamera* camera) override;
  void onContact(CCameraState* pState, CGameCamera* camera, CGameObject* other) override;
  void contactsDone(CCameraState* pState, CGameCamera* camera) override;
  bool place(CCameraState* pState, CGameCamera* camera) override;
  void applyView(CCameraState* pState, CGameCamera* camera) override;
  void exit(CCameraState* pState, CGameCamera* camera) override;
  void enter(CCameraState* pState, CGameCamera* camera) override;
};

// Follows the machine: the placement for its move mode, blended, smoothed and pulled in
// when something stands between the camera and the machine (GameCameraMech.cpp).
class CMechCameraHandler : public CCameraStateHandler {
 public:
  using CCameraStateHandler::CCameraStateHandler;
  std::int32_t GetType() const override { return CCameraState::CAMSTATE_MECH; }
  void update(CCameraState* pState, CGameCamera* camera) override;
  void onCollision(CCameraState* pState, CGameCamera* camera, CGameObject* other, const Vector3& point,
                   const Vector3& normal) override;
  void onContact(CCameraState* pState, CGameCamera* camera, CGameObject* other) override;
  void contactsDone(CCameraState* pState, CGameCamera* camera) override;
  bool place(CCameraState* pState, CGameCamera* camera) override;
  void applyView(CCameraState* pState, CGameCamera* camera) override;
  void exit(CCameraState* pState, CGameCamera* camera) override;
  void enter(CCameraState* pState, CGameCamera* camera) override;

  // For the step in progress: the sphere or a ground check touched something, and the
  // probe cylinder touched something.
  bool collided = false;
  bool occluded = false;
};
