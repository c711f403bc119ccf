#pragma once
// Linked GLSL programs, cached by the key of the state that shaped their text.
#include <array>
#include <functional>
#include <string>
#include <unordered_map>

namespace d3d8gl {

// Uniforms the device sets; a program that lacks one has -1 there.
enum Uniform : unsigned {
  uViewport, uPixelShift, uWorldView, uNormalMatrix, uProjection, uTextureMatrix,
  uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, uMaterialEmissive, uMaterialPower, uGlobalAmbient,
  uLightDiffuse, uLightSpecular, uLightAmbient, uLightPosition, uLightDirection, uLightAttenuation, uLightSpot,
  uFog, uPointSize, uTextureFactor, uFogColour, uAlphaReference, uBumpMatrix, uBumpLuminance,
  uVertexConstants, uPixelConstants,
  kUniformCount
};

struct Program {
  unsigned name = 0;
  std::array<int, kUniformCount> uniforms{};
};

struct ProgramSources {
  std::string vertex;
  std::string pixel;
};

class ProgramCache {
 public:
  ProgramCache() = default;
  ~ProgramCache();  // the context must be current
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  // The program of `key`, built from `sources()` the first time; null when it fails
  // to compile or link (the log is in lastError()).
  const Program* get(const std::string& key, const std::function<ProgramSources()>& sources);
  // Programs compiled and linked since the device was made.
  int compiledCount() const { return compiled_; }
  const std::string& lastError() const { return lastError_; }

  // Compiles one shader stage; 0 with the log in `error` when it fails.
  static unsigned compile(unsigned stage, const std::string& source, std::string* error);

 private:
  std::unordered_map<std::string, Program> programs_;
  int compiled_ = 0;
  std::string lastError_;
};

}  // namespace d3d8gl
