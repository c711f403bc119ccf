// The front-end engine's load and command queue, each beside an anchor doing the plain work.
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FrontEnd.h"
#include "support/RatioReport.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Writes a front-end script of 10 screens with 20 elements each and times loading it and running
// its command lists. Every element type is built as a CountingElement, so the timings cover the
// engine's own work and not that of real elements. prepare() has to come before any load, since it
// creates the files, changes the working folder and installs the constructors. The queue benchmark
// and its anchor each load their own copy through LoadedQueue, outside the timed loop.
constexpr int SCREENS = 10;
constexpr int ELEMENTS_PER_SCREEN = 20;  // 200 elements
constexpr int TEXTS = 1000;
constexpr int LIST_LENGTH = 7;           // 64 lists of 7: 448 commands, under the 500 per call

// An element that reads its "list" in pass 1 and counts what it receives.
class CountingElement final : public frontendelement {
 public:
  // Other passes are ignored. A list can name elements further down the script, as e0 names e1.
  void Load(CBlock* block, std::int32_t pass) override {
    if (pass == 1) LoadCommandList(block, "list", &list);
  }
  void SetState(std::int32_t s) override { state = s; }
  // Summing code and value leaves a visible result of each delivery. The value is cut to a whole
  // number, so 2.0 adds 2 to the code.
  void Message(std::int32_t code, std::int32_t, std::int32_t, float value, std::int32_t) override {
    received += code + static_cast<std::int64_t>(value);
  }
  bool Supported(std::int32_t) override { return true; }
  FECommandList list;
  std::int32_t state = 0;
  std::int64_t received = 0;
};

// Ignores the requested type, which is what lets one function serve every constructor slot.
frontendelement* makeCounting(std::int32_t) { return new CountingElement; }

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A scratch game folder with the script, its texts and positions; the working folder.
void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  // mkdtemp rewrites the X characters in place, so this must be a writable array. Being static, it
  // is also usable by the exit handler without a capture.
  static char folder[] = "/tmp/quarnel-febench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  std::atexit([] { std::filesystem::remove_all(folder); });
  // The static_cast in LoadedQueue relies on this: whatever Type the script names, the element is
  // a CountingElement.
  for (int t = 0; t < ET_NUMTYPES; ++t) setFEElementConstructor(t, makeCounting);
  D3DCore.ScreenWidth = 640;
  D3DCore.ScreenHeight = 480;

  std::string s = "FrontEnd\n{\n\tstartscreen S0\n\tinputspacex 640\n\tinputspacey 480\n\tnearplane 1\n"
                  "\tfarplane 1000\n\tzplane 10\n\tviewportx 2\n\tviewporty 1.5\n\ttexturesize 256\n"
                  "\tlanguage b.txt\n\tPosFile data\\frontend\\b\\b.pos\n\tSample1 click data\\click.wav\n";
  for (int i = 0; i < SCREENS; ++i) {
    s += "\tScreen\n\t{\n\t\tID S" + std::to_string(i) + "\n\t\tstartelement e0\n\t\tbackgroundrgb 10, 20, 30\n";
    for (int j = 0; j < ELEMENTS_PER_SCREEN; ++j) {
      // Wraps within the screen, so element 19 refers to e0 and every name in a list exists.
      const int next = (j + 1) % ELEMENTS_PER_SCREEN;
      s += "\t\tElement\n\t\t{\n\t\t\tID e" + std::to_string(j) + "\n\t\t\tType button\n\t\t\tlist Inc(e" +
           std::to_string(next) + ") Set(e" + std::to_string(j) + ", 2) Dec(e" + std::to_string(next) +
           ") Change(e0) Clone(e1) Disable(e2) ForceSet(e3, 1)\n\t\t}\n";
    }
    s += "\t}\n";
  }
  s += "}\n";
  writeFile("data/frontend/b/b.fe", s);
  std::string texts;
  for (int i = 0; i < TEXTS; ++i) texts += "TEXT_" + std::to_string(i) + "\tThe text number " + std::to_string(i) + "\n";
  writeFile("data/frontend/b/Languages/English/b.txt", texts);
  writeFile("data/frontend/b/b.pos", "Box 0 0 10 10\n");
}

void BM_LoadScript(benchmark::State& state) {
  prepare();
  CFrontEnd fe;
  for (auto _ : state) {
    // SkipWithError does not leave the loop body, so Unload below still runs after a failed load.
    if (!fe.Load("data\\frontend\\b\\b.fe", nullptr)) state.SkipWithError("load failed");
    fe.Unload();
  }
}
BENCHMARK(BM_LoadScript);

// Anchor: the block file alone, parsed and freed.
void BM_LoadBlockFileAnchor(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    SimpleList<CBlock*> blocks;
    if (!loadBlockFile("data\\frontend\\b\\b.fe", blocks, 4)) state.SkipWithError("load failed");
    // Freeing the parsed blocks is part of the timed work, as Unload is in BM_LoadScript.
    blocks.deleteAllItems();
  }
}
BENCHMARK(BM_LoadBlockFileAnchor);

struct LoadedQueue {
  CFrontEnd fe;
  std::vector<CountingElement*> owners;
  LoadedQueue() {
    prepare();
    if (!fe.Load("data\\frontend\\b\\b.fe", nullptr)) std::abort();
    fe.GotoScreen(-1);
    // One owner per queue slot, going across the screens first. Slots 0 to 9 take e0 of each
    // screen, and slot 63 takes element 6 of screen 3. The pointers belong to fe and end with its
    // Unload.
    for (int i = 0; i < FE_QUEUE_SLOTS; ++i) {
      CFEScreen* screen = fe.GetScreen(i % SCREENS);
      owners.push_back(static_cast<CountingElement*>(screen->GetElement((i / SCREENS) % ELEMENTS_PER_SCREEN)));
    }
  }
  ~LoadedQueue() { fe.Unload(); }
};

void BM_ProcessCommandQueue(benchmark::State& state) {
  LoadedQueue q;
  for (auto _ : state) {
    // Fills every slot, then handles them in one call. The 448 commands stay under the limit per
    // call, so the queue can empty before the next iteration refills it.
    for (CountingElement* e : q.owners) q.fe.QueueCommandList(&e->list);
    q.fe.ProcessCommandQueue(true);
  }
  benchmark::DoNotOptimize(q.owners[0]->received);
}
BENCHMARK(BM_ProcessCommandQueue);

// Anchor: the same 64 lists' commands delivered by a plain loop.
void BM_PlainCommandLoopAnchor(benchmark::State& state) {
  LoadedQueue q;
  for (auto _ : state) {
    for (CountingElement* owner : q.owners) {
      const FECommandList& list = owner->list;
      for (std::int32_t i = 0; i < list.NumCommands; ++i) {
        const FECommand& c = list.Command[i];
        // Looks up the target by the screen and element indices stored in the command, then
        // delivers directly, with no slots or checks in between.
        q.fe.GetScreen(c.ScreenID)->GetElement(c.ID)->Message(c.Code, c.SenderScreen, c.SenderID, c.Param, 0);
      }
    }
  }
  benchmark::DoNotOptimize(q.owners[0]->received);
}
BENCHMARK(BM_PlainCommandLoopAnchor);

}  // namespace

// The ratio names are plain strings that must match the registered benchmark functions, so
// renaming one means changing it here too.
int main(int argc, char** argv) {
  // The load does the anchor's work and then its own (screens, 200 command lists, 1000 texts).
  bench_support::addRatio("BM_LoadScript", "BM_LoadBlockFileAnchor", 0.25);
  // The queue also takes the 64 lists into their slots, waits, skips and exits checked.
  bench_support::addRatio("BM_ProcessCommandQueue", "BM_PlainCommandLoopAnchor", 0.25);
  return bench_support::runWithRatios(argc, argv);
}
