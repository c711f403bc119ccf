#pragma once
// What the morph model sets share: the frame element names of a set's file, the choice of
// the two frames a position blends, and the search for the element that picks the frame
// a set draws with.
#include <cstdint>

class CModel;
class CModelElement;
class HWDynamicMeshObject;

// Longest set file name kept, terminator included.
constexpr std::uint32_t MODEL_SET_NAME_SIZE = 512;

struct TMorphFrames {
  std::int32_t prev = 0;
  std::int32_t next = 0;
  float alpha = 0.0f;
};

// Frames prev and next = prev + 1 (0 past the last) of a set of numModels frames, and the
// weight of next. A position outside 0..numModels is reported; the frames chosen always
// name frames of the set.
TMorphFrames chooseMorphFrames(float position, std::uint32_t numModels);

// The model of element "frame<frame>" of master, or null (reported by the model layer).
CModel* makeFrameModel(CModel* master, std::uint32_t frame);

// Whether the model's level-0 root, or an element down its chain of first children, carries
// an extension record: such a frame is the one a set draws with.
bool hasFlaggedElement(const CModel* model);

// The dynamic mesh object of the model's level-0 root, or null.
HWDynamicMeshObject* rootDynamicMesh(const CModel* model);
