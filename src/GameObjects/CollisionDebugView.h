#pragma once
// Drawing for the collision debug display: a debug model placed on a shape, and lines.
// Both look from the project data's debug viewer and leave the device wrapper as the next
// wrapper draw expects it.
#include "utility/vectormath.h"

#include <cstdint>

// The model-object handles of the debug models (0 until the manager loads them).
extern std::uint32_t collisionSphereDebugModel;
extern std::uint32_t collisionCylinderDebugModel;

// Shapes nearer than this (along the view) and within 45 degrees of it are drawn.
constexpr float DEBUG_DRAW_DEPTH = 5000.0f;
constexpr float DEBUG_DRAW_COSINE = 0.7071f;
// True when a shape centred there is close enough to the view's direction to be drawn.
bool debugViewerSees(const Vector3& centre);

// Places the model instance of the handle at centre, turned by orientation and scaled by
// scale on every axis, and draws it without automatic transparency.
void renderDebugModel(std::uint32_t modelHandle, const Vector3& centre, const Matrix3x3& orientation, float scale);
// The same with a scale per model axis (a cylinder stretches its unit model by height, radius, radius).
void renderDebugModel(std::uint32_t modelHandle, const Vector3& centre, const Matrix3x3& orientation,
                      const Vector3& scale);

// One line from start to start + 5000 x direction; colour by index (0 red, 1 green,
// 2 blue, 3 yellow, 4 cyan, 5 magenta, anything else white).
constexpr float DEBUG_LINE_LENGTH = 5000.0f;
std::uint32_t debugLineColour(int colourIndex);
// The two vertices of a debug line: position and diffuse colour, 16 bytes each.
struct TDebugLineVertex {
  float x, y, z;
  std::uint32_t colour;
};
void makeDebugLine(const Vector3& start, const Vector3& direction, int colourIndex, TDebugLineVertex out[2],
                   float length = DEBUG_LINE_LENGTH);
void renderDebugLine(const Vector3& start, const Vector3& direction, int colourIndex,
                     float length = DEBUG_LINE_LENGTH);
// A shape's frame axes: 500-unit lines along the three rows, red, green and blue.
constexpr float DEBUG_AXIS_LENGTH = 500.0f;
void renderDebugAxes(const Vector3& origin, const Matrix3x3& frame);
