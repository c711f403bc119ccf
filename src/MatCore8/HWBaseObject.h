#pragma once
// The geometry of a model element as the scene draws it: a reference-counted hardware
// object loaded from the element's mesh data block. Copies of an element share one
// object through AddRef; each owner calls Release, and the last one destroys it.
//
//   HWBaseObject* mesh = new HWMeshObject;
//   if (!mesh->Load(&file, version, "data\\models\\rock.rsm")) { ... }
//   SetWorldMatrixFromTransform(element.world);
//   mesh->Render(unique);
//   mesh->Release();
#include "utility/vectormath.h"

#include <cstdint>

class CBaseFile;

// What the materials of an object ask of the scene.
struct HWObjectProperties {
  std::uint8_t Lit = 0;                    // some material is lit
  std::uint8_t VSLit = 0;                  // some material is lit in its vertex shader
  std::uint8_t TransparencyAvailable = 0;  // every material has a transparent choice
};

class HWBaseObject {
 public:
  HWBaseObject() = default;
  HWBaseObject(const HWBaseObject&) = delete;
  HWBaseObject& operator=(const HWBaseObject&) = delete;

  // The mesh data block at the file's position; FileVersion 100..106; ModelName names
  // the model in messages and gives the folder of its material and texture names.
  // False when the block was refused.
  virtual bool Load(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName) = 0;
  virtual void SelectMaterial(std::int32_t Num) = 0;
  // Start time (ms) of the material animations.
  virtual void SetStartTime(float Time) = 0;
  // Flags go to D3DCore::DrawDisplayList; false when nothing could be drawn.
  virtual bool Render(std::uint32_t Flags) = 0;
  virtual ~HWBaseObject() = default;

  void AddRef() { ++RefCount; }
  // Destroys the object at the last reference.
  void Release();

  HWObjectProperties Properties;
  std::uint32_t RefCount = 1;
};

// The transform of a model element (15 floats): scale first, in local space, then the
// rotation rows, then the translation.
struct TCascadedNode {
  Matrix3x3 rotation;  // row-major, row-vector convention
  Vector3 translation;
  Vector3 scale{1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(TCascadedNode) == 15 * sizeof(float));

// The world matrix of a transform: row i = rotation row i x scale i, row 3 = translation.
Matrix4x4 WorldMatrixFromTransform(const TCascadedNode& transform);
// Makes it the device wrapper's world matrix, set on the device every time.
void SetWorldMatrixFromTransform(const TCascadedNode& transform);
