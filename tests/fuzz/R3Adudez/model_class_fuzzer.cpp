// Arbitrary text as a model class file, read on top of one of a few fixed loads that bring
// the name buffer, the name-pointer buffer or the class table near their limits, so that
// short inputs reach the refusals too. After each input every class must be whole and
// findable, and the manager goes back to the default class alone.
#include "FuzzScratch.h"
#include "R3Adudez/ModelClass.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Preset {
  int longNames;   // element names of 127 characters
  int blankNames;  // empty element names
  int classes;     // further classes of one element each
};

// Picked by the input's first byte.
constexpr Preset kPresets[] = {
    {0, 0, 0}, {60, 0, 0}, {62, 0, 0}, {63, 0, 0}, {0, 1000, 0}, {0, 1020, 0}, {0, 1023, 0}, {20, 900, 0}, {0, 0, 29}, {0, 0, 30},
};
constexpr int kPresetCount = sizeof kPresets / sizeof kPresets[0];

void writePresets() {
  std::filesystem::create_directory("classdef");
  for (int p = 0; p < kPresetCount; ++p) {
    const Preset& preset = kPresets[p];
    std::string text;
    if (preset.longNames || preset.blankNames) {
      text += "class preset\n{\n";
      for (int i = 0; i < preset.longNames; ++i) text += std::string(126, 'a' + i % 26) + std::to_string(i % 10) + "\n";
      text += std::string(preset.blankNames, '\n');
      text += "}\n";
    }
    for (int i = 0; i < preset.classes; ++i) text += "class p" + std::to_string(i) + "\n{\nx\n}\n";
    const std::string name = "classdef/preset" + std::to_string(p) + ".def";
    if (!fuzz_support::writeInput(name.c_str(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
      std::abort();
  }
}

void check(bool condition) {
  if (!condition) std::abort();
}

// Every class in the table is whole, findable by its name and its element names by theirs.
void checkClasses() {
  const std::uint32_t count = ModelClassManager::GetNumClasses();
  check(count >= 1 && count <= MAX_MODEL_CLASSES);
  check(ModelClassManager::GetNameBytesUsed() <= static_cast<std::uint32_t>(NAME_BUFFER_SIZE));
  check(ModelClassManager::GetTotalElements() <= MAX_MODEL_ELEMENTS);
  std::uint32_t elements = 0;
  for (std::uint32_t id = 0; id < count; ++id) {
    const CModelClass* pClass = ModelClassManager::GetClass(id);
    check(pClass && pClass->GetId() == id);
    check(std::strlen(pClass->GetName()) <= 127);
    std::uint32_t found = MAX_MODEL_CLASSES;
    check(ModelClassManager::FindClass(pClass->GetName(), &found, false) && found == id);
    for (std::uint32_t i = 0; i < pClass->GetNumElements(); ++i) {
      const char* element = pClass->GetElementName(i);
      check(element && std::strlen(element) <= 127);
      // Each search walks the list: a sample keeps a 1000-name class from costing a million compares.
      if (i >= 16 && i + 1 != pClass->GetNumElements()) continue;
      std::uint32_t index = 0xFFFFFFFF;
      check(pClass->FindElementIndex(element, &index) && index <= i);
    }
    elements += pClass->GetNumElements();
  }
  check(elements <= ModelClassManager::GetTotalElements());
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
    writePresets();
    check(ModelClassManager::Init());
    ready = true;
  }
  if (size == 0) return 0;
  const std::string preset = "classdef\\preset" + std::to_string(data[0] % kPresetCount) + ".def";
  check(ModelClassManager::LoadClassFile(preset.c_str()));
  if (!fuzz_support::writeInput("classdef/fuzz.def", data, size)) return 0;
  std::uint32_t id = 0;
  ModelClassManager::FindClass("fuzz", &id, true);
  checkClasses();
  // A second reading meets its own names as duplicates.
  check(ModelClassManager::LoadClassFile("classdef\\fuzz.def"));
  checkClasses();
  check(ModelClassManager::ReleaseClasses());
  check(ModelClassManager::GetNumClasses() == 1 && ModelClassManager::GetDefaultClassId() == 0);
  return 0;
}
