#pragma once
// Linked GLSL programs, held by their text and found by the key of the state that shaped it.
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

  // The program of `key`, built from `sources()` the first time the key is drawn. Programs
  // are held by their text: a key whose text is linked already (warmed from the store, or
  // drawn under another key) takes that program without a link, and a program warmed from a
  // store another build wrote serves only the draws this build writes the same text for.
  // Null when it fails to compile or link (the log is in lastError()). Every program goes to
  // the store; `stableKey`: the key means the same text in every run (no shader handle in
  // it), so the program is stored under it and its record replaces one stored before under
  // the same key; the others are stored under their text's digest.
  const Program* get(const std::string& key, const std::function<ProgramSources()>& sources, bool stableKey = false);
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

  // The programs by their text (both stages), each linked once; a failed one has name 0.
  std::unordered_map<std::string, Program> byText_;
  // The program of each key drawn so far (null: it failed).
  std::unordered_map<std::string, const Program*> byKey_;
  std::string store_;
  bool binaries_ = false;  // the driver hands out program binaries
  int compiled_ = 0, warmed_ = 0, fromBinary_ = 0;
  std::string lastError_;
};

}  // namespace d3d8gl
