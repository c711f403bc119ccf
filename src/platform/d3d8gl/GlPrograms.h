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
  // Linked from the store and not yet compared with what this build writes for its key.
  bool unchecked = false;
};

struct ProgramSources {
  std::string vertex;
  std::string pixel;
};

// The file where the program (not the tests) keeps the programs its devices linked, so that
// the next run links them before the first draw instead of in the middle of play; empty
// (the default) keeps nothing.
void setProgramStore(const std::string& path);
const std::string& programStore();

class ProgramCache {
 public:
  // `store`: the file of programs kept between runs (ProgramStore.h), empty for none.
  explicit ProgramCache(std::string store = {});
  ~ProgramCache();  // the context must be current
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  // The program of `key`, built from `sources()` the first time; null when it fails
  // to compile or link (the log is in lastError()). `keep`: the sources depend on the key
  // alone, so the program may go to the store for the next run. A program warmed from the
  // store serves only once `sources()` gives its stored text: one stored by another build
  // (another generator) is linked again from this build's text and replaces the stored one.
  const Program* get(const std::string& key, const std::function<ProgramSources()>& sources, bool keep = false);
  // Links every program of the store not linked yet, from the driver's binary where it
  // still takes it, else from the sources; gives how many it linked.
  int warm();
  // Programs compiled and linked at a draw since the device was made.
  int compiledCount() const { return compiled_; }
  // Programs linked by warm(), and of those the ones the driver took as binaries.
  int warmedCount() const { return warmed_; }
  int fromBinaryCount() const { return fromBinary_; }
  const std::string& lastError() const { return lastError_; }

  // Compiles one shader stage; 0 with the log in `error` when it fails.
  static unsigned compile(unsigned stage, const std::string& source, std::string* error);

 private:
  // Links the two stages into `program`; false with the log in lastError_.
  bool link(Program& program, const ProgramSources& text);
  void finish(Program& program);
  void keep(const std::string& key, const ProgramSources& text, unsigned name);
  // Links `text` as the program of `key`; null when it fails.
  const Program* linkNew(const std::string& key, const ProgramSources& text, bool keepIt);

  std::unordered_map<std::string, Program> programs_;
  // The stored text of each program warmed from the store, until its first get compares it.
  std::unordered_map<std::string, ProgramSources> storedText_;
  std::string store_;
  bool binaries_ = false;  // the driver hands out program binaries
  int compiled_ = 0, warmed_ = 0, fromBinary_ = 0;
  std::string lastError_;
};

}  // namespace d3d8gl
