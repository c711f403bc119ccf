#pragma once
// What every generated or translated GLSL shader shares: the varyings between the
// vertex and pixel parts, the attribute locations and Direct3D's conventions for
// positions (depth 0..1, pixel centres on integers, top row first in memory).
#include <string>

namespace d3d8gl {

// Attribute locations of the fixed-function vertex layout (vertex shaders use v0..v15).
enum FixedAttribute : unsigned {
  kPositionAttribute = 0,
  kBlendWeightAttribute = 1,
  kNormalAttribute = 2,
  kPointSizeAttribute = 3,
  kDiffuseAttribute = 4,
  kSpecularAttribute = 5,
  kTexCoordAttribute = 6,  // sets 0..7 at 6..13
};

// Texture unit of the current palette, after the eight stages.
constexpr unsigned kPaletteUnit = 8;

// The vertex part's outputs; `flat` makes the colours constant across a primitive.
std::string vertexVaryings(bool flat);
// The pixel part's inputs and its output colour.
std::string pixelVaryings(bool flat);
// The uniforms and functions that turn Direct3D clip or screen positions into GL's.
std::string positionConventions();

}  // namespace d3d8gl
