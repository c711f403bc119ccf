// Arbitrary bytes as the three texts of a flip animation, split at the first two lines that
// read "%%": a MODEL_ANIM file, a tween list and an animation script (whose entries may name
// the MODEL_ANIM file as "a.txt"). The script goes through the animation manager, the file
// and list straight into a flip group as well; every group made then plays its animations
// over steps of fuzzed length. Handlers stand in for the model sets (the morph sets' files
// have fuzz targets of their own). A stop for data the program cannot go on from returns
// here through the stop handler.
#include "FuzzScratch.h"
#include "ai/AnimMgr.h"
#include "ai/AnimStop.h"
#include "ai/FlipAnim.h"
#include "ai/ModelSetHandler.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Stopped {};
[[noreturn]] void throwStop(const char*) { throw Stopped{}; }

class NoSetHandler : public CModelSetHandler {
 public:
  bool init(const char*, std::uint32_t numModels) override { return numModels > 0; }
  std::int32_t render(std::int32_t, float, const TCascadedNode*) override { return 0; }
  CModelInst* setPosition(float, CModelSetHandler*, std::int32_t) override { return nullptr; }
  CModelInst* getModelInst() override { return nullptr; }
  CModel* getModel() override { return nullptr; }
};
CModelSetHandler* makeNoSet() { return new NoSetHandler; }

// Plays every animation of the group once and in a loop, with steps taken from the input.
void play(CObjAnimGroup* group, const std::string& steps) {
  auto* flip = dynamic_cast<CFlipAnimGroup*>(group);
  if (!flip || flip->d_numAnims == 0) return;
  CAnimInstance* inst = group->createInstance();
  if (!inst) return;
  TPhysicalRecord body;
  inst->d_pPhysical = &body;
  inst->d_animationParam.visible = 1;
  std::uint32_t time = getProjData()->getTime();
  std::size_t k = 0;
  for (std::uint32_t a = 0; a < flip->d_numAnims && a < 8; ++a) {
    const std::int32_t id = flip->d_pModelDefs[a]->d_animId;
    if (a % 2) inst->playLoop(id); else inst->playOnce(id);
    for (int i = 0; i < 6; ++i) {
      time += steps.empty() ? 40u : static_cast<std::uint8_t>(steps[k++ % steps.size()]) * 7u;
      getProjData()->setTime(time);
      inst->animate();
    }
  }
  group->removeInstance(inst);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz_support::enterScratchFolder();
    std::filesystem::create_directories("data/anims/fuzz");
    if (!pElementMem) initListElementPool();
    CFlipAnim::s_handlerFactory = &makeNoSet;
    anim::setStopHandler(&throwStop);
    ready = true;
  }
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t cut = i < 2 ? input.find("\n%%\n", at) : std::string::npos;
    parts[i] = input.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
    if (cut == std::string::npos) {
      at = input.size();
      for (int j = i + 1; j < 3; ++j) parts[j].clear();
      break;
    }
    at = cut + 4;
  }
  if (!fuzz_support::writeInput("data/anims/fuzz/a.txt", reinterpret_cast<const std::uint8_t*>(parts[0].data()),
                                parts[0].size()) ||
      !fuzz_support::writeInput("data/anims/fuzz/unit.txt", reinterpret_cast<const std::uint8_t*>(parts[2].data()),
                                parts[2].size()))
    return 0;
  // The tween list is text up to its first zero byte, as it comes from a script.
  const std::string tween = parts[1].substr(0, parts[1].find('\0'));
  getProjData()->setTime(1000);
  try {
    CFlipAnimGroup group;
    if (group.addAnimation("data\\anims\\fuzz\\a.txt", 0, tween.c_str())) play(&group, parts[1]);
  } catch (const Stopped&) {
  }
  try {
    CAnimMgr mgr;
    CAnimScriptReader reader(&mgr);
    CObjAnimGroup* group = nullptr;
    reader.loadAnimGroup("data\\anims\\fuzz\\unit.txt", &group);
    if (group) play(group, parts[0]);
  } catch (const Stopped&) {
  }
  return 0;
}
