#pragma once
// One placed group of scenery objects of one clump type: the model instances of its
// objects merged into a model clump, settled on the ground, tilted and tinted, with the
// state switch that rewrites an object's share of the merged mesh and starts the state's
// effect and sound.
#include "utility/vectormath.h"

#include <cstdint>

class CClumpManager;
class CModelClump;
class CModelInst;
struct CClumpType;

// Component masks of a state switch: without colours keeps the tint; with them (0x1F) the
// colours are rewritten too. Bit 8 has no meaning to the mesh copy and is passed on.
constexpr std::uint32_t CLUMP_MASK_KEEP_TINT = 0x1B;
constexpr std::uint32_t CLUMP_MASK_ALL = 0x1F;

// One object record of a clump file: 48 bytes.
struct TClumpObjectRecord {
  float position[3];
  float rotation[4];  // quaternion x, y, z, w
  float scale[3];
  std::uint32_t colour;  // 0x00RRGGBB
  std::uint32_t defaultState;
};
static_assert(sizeof(TClumpObjectRecord) == 48);

class CClump {
 public:
  CClump() = default;
  ~CClump();
  CClump(const CClump&) = delete;
  CClump& operator=(const CClump&) = delete;

  void setElementState(std::uint32_t elementId, std::uint32_t state, std::uint32_t componentMask,
                       const Vector3* position, bool effects);
  void setElementState(std::uint32_t elementId, std::uint32_t state, const Vector3* position, bool effects) {
    setElementState(elementId, state, CLUMP_MASK_ALL, position, effects);
  }
  std::uint8_t getElementState(std::uint32_t elementId) const;
  CClumpType* getClumpType() const;
  void destroy();

  CModelInst** d_ppModelInst = nullptr;
  std::uint32_t d_numInstances = 0;
  CModelClump* d_pClump = nullptr;
  CClumpManager* d_pManager = nullptr;
  std::uint32_t d_type = 0;
};

// The tilt that turns (0, 0, 1) onto the unit normal n (identity when they are parallel).
Matrix3x3 clumpTiltToNormal(const Vector3& n);
// The tint factor of an object whose ground the sun's shadow reaches shadowDepth above,
// under an ambient mean of ambientMean: 1 up to a depth of 75, then 75 / depth, never below
// the ambient mean raised to at least 0.65.
float clumpShadowTint(std::uint32_t shadowDepth, float ambientMean);
