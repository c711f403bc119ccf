// Arbitrary text as an animation file. A file that loads is played: evaluated across its
// length and beyond in both loop modes and directions, with and without interpolation,
// then blended with itself. After each input every node is deleted and counted.
#include "FuzzScratch.h"
#include "animation/Animation.h"
#include "animation/ModelAnim.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool countNode(CAnimationNode*, void* context) {
  ++*static_cast<std::uint32_t*>(context);
  return true;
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
    initListElementPool();
    ready = true;
  }
  const std::uint32_t elementsBefore = numElements;
  if (!fuzz_support::writeInput("fuzz.txt", data, size)) return 0;
  {
    CModelAnim anim("fuzz.txt");
    CModelAnim second("fuzz.txt");
    check(anim.IsLoaded() == (anim.loadResult == ANIM_LOAD_OK));
    if (anim.IsLoaded()) {
      std::uint32_t nodes = 0;
      anim.ForEachNode(countNode, &nodes);
      check(nodes == anim.NumNodes);
      for (std::uint32_t mode = 0; mode < 3; ++mode) {
        anim.loopMode = mode;
        anim.interpolate = static_cast<std::uint8_t>(mode != 2);
        anim.SetDirection(mode & 1);
        for (int step = 0; step < 12; ++step) anim.Update(37 + 211 * step);
        anim.EvaluateNodes(-5000.0f);
        anim.EvaluateNodes(anim.Duration * 3.0f + 1.0f);
      }
      anim.PlayBlend(33, &second, 0.5f);
      anim.GetPlayTimeMs(1e9f);
    } else {
      check(anim.RootNode == nullptr && anim.NumNodes == 0);
      anim.Update(33);
    }
  }
  check(numElements == elementsBefore);
  return 0;
}
