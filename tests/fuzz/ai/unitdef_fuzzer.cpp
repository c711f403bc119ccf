// Arbitrary text as a unit definition file, read into the definition record and its turret
// definition with no object manager and no audio: every text field stays terminated inside
// its capacity, the attached-effect count matches the named records, and a definition file
// without a wreck model keeps the wreck id unset.
#include "FuzzScratch.h"
#include "ai/AnimalDefReader.h"
#include "ai/TurretDef.h"
#include "utility/iniManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

template <std::size_t N>
void checkTerminated(const char (&text)[N]) {
  if (!std::memchr(text, '\0', N)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::ofstream("unit.ini", std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
  {
    CAnimalDefReader def;
    if (!def.read("unit.ini")) std::abort();  // the file exists
    for (const char* text : {def.d_weaponDefFile, def.d_modelFile, def.d_deathWeaponDefFile, def.d_wreckModelFile,
                             def.d_corpseModelFile, def.d_deathSample, def.d_gibSample, def.d_feedingSample,
                             def.d_movingSample, def.d_lonelySample, def.d_engineSample, def.d_painSample})
      if (std::strlen(text) >= 128) std::abort();
    checkTerminated(def.d_painParticle);
    checkTerminated(def.d_gibParticle);
    std::int32_t named = 0;
    for (const TAttachedEffectDef& e : def.d_attachedEffects) {
      checkTerminated(e.d_name);
      checkTerminated(e.d_offset);
      checkTerminated(e.d_orientation);
      checkTerminated(e.d_pointTrail);
      checkTerminated(e.d_replacement);
      named += e.d_name[0] ? 1 : 0;
    }
    if (named != def.d_numAttachedEffects) std::abort();
    if (!def.d_wreckModelFile[0] && def.d_wreckId != CAnimalDefReader::NO_WRECK) std::abort();
  }
  CTurretDef turret;
  CIniManager ini;
  turret.registerItems(&ini);
  ini.load("unit.ini");
  checkTerminated(turret.d_animName);
  turret.validate();
  return 0;
}
