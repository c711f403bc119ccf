#pragma once
// The model (rsm) element: a 3D model in a rectangle of the screen, one per state. Each
// state has its model (shared through the engine's model table), its own instance, an
// optional animation (shared by file among the engine's model elements, bound to the
// instance drawn last) and a viewport in 640 x 480 screen space. Scripts step, set, copy,
// disable the state and restart its animation; a step or change runs the change list.
// With Callback set the engine's owner poses the instance before it is drawn. It posts no
// game messages.
#include "FrontEnd/FrontEnd.h"

#include <memory>
#include <vector>

class CModel;
class CModelInst;

constexpr std::int32_t FE_PLAY_ONCE = 0, FE_PLAY_CYCLE = 1, FE_PLAY_PINGPONG = 2;

struct RSMAtom {
  RSMAtom() = default;
  ~RSMAtom();
  RSMAtom(const RSMAtom&) = delete;
  RSMAtom& operator=(const RSMAtom&) = delete;

  std::int32_t Viewport[4] = {};  // left, top, right, bottom in 640 x 480 space
  CModel* Model = nullptr;        // the engine's, not owned
  CModelInst* ModelInst = nullptr;  // owned
  std::int32_t Anim = -1;
  bool WideScreenAdjust = false;
  bool HasViewport = false;
  std::int32_t MultiMaterial = 0;
  std::int32_t PlayType = FE_PLAY_CYCLE;
};

// The pixel rectangle (x, y, width, height) of a 640 x 480 viewport on a W x H target,
// narrowed to three quarters about its centre when wide.
void MapRSMViewport(const std::int32_t viewport[4], std::uint32_t width, std::uint32_t height, bool wide,
                    std::int32_t out[4]);

class frontendelement_rsm : public frontendelement {
 public:
  void Load(CBlock* block, std::int32_t pass) override;
  void Render() override;
  std::int32_t GetState() override { return CurrentState; }
  // A state outside -1 .. NumStates - 1 is reported and refused.
  void SetState(std::int32_t state) override;
  std::int32_t MapIn(std::int32_t value) override;
  std::int32_t MapOut(std::int32_t value) override;
  std::int32_t GetNumStates() override { return NumStates; }
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;
  bool Supported(std::int32_t code) override {
    return (code >= FE_INCREMENT && code <= FE_SET) || code == FE_CLONE || code == FE_RESETANIM || code == FE_DISABLE;
  }

  std::int32_t DefaultState = 0;
  std::int32_t NumStates = 1;
  std::int32_t CurrentState = 0;
  std::int32_t MinClamp = 0, MaxClamp = 0;
  std::unique_ptr<RSMAtom[]> Atom;
  bool Clamp = true;
  bool ClearZ = false;
  FECommandList CommandList;
  std::vector<std::int32_t> InMap, OutMap;

 private:
  void LoadAtom(CBlock* element, CBlock* state, RSMAtom* atom, std::int32_t index);
  void RestartModel();
};
