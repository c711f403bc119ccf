// Unit definition files: every field against an independent configparser writer and its
// expectation, the defaults, the range checks and what reading precaches.
#include "../Audio/RecordingBackEnd.h"
#include "PathWorldFixture.h"
#include "ai/AnimalDefReader.h"
#include "support/AssertCapture.h"
#include "support/FileContents.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace animal_def_test {

using namespace path_world;
using testing_support::AssertCapture;

namespace {

// Nine significant digits are enough to tell any two floats apart, so comparing the texts is as
// strict as comparing the values. 0.1f comes out as "0.100000001", and the writer's expectation
// has to be spelled the same way.
std::string shownFloat(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}
// An empty name is shown as "-", and the expected text has to use the same mark. The pointer must
// not be null, since its first character is read.
std::string shownString(const char* s) { return s[0] ? s : "-"; }

// Every field of the record under the writer's names.
std::map<std::string, std::string> dump(const CAnimalDefReader& d) {
  // The key decides where a value goes, so the order of the calls below is free. A key used twice
  // would overwrite the first value and leave the map one entry short, which the size check in the
  // test would notice.
  std::map<std::string, std::string> out;
  auto f = [&](const std::string& name, float v) { out[name] = shownFloat(v); };
  auto i = [&](const std::string& name, std::int32_t v) { out[name] = std::to_string(v); };
  auto s = [&](const std::string& name, const char* v) { out[name] = shownString(v); };
  f("fullScale", d.d_fullScale);
  f("scaleRange", d.d_scaleRange);
  i("walkSpeed", d.d_walkSpeed);
  i("runSpeed", d.d_runSpeed);
  f("sightRange", d.d_sightRange);
  f("hearRange", d.d_hearRange);
  f("turnOnSpotSpeed", d.d_turnOnSpotSpeed);
  f("maxSepOwnKind", d.d_maxSeparationOwnKind);
  f("minSepOwnKind", d.d_minSeparationOwnKind);
  f("collSep", d.d_collSeparation);
  f("herdPosTolerance", d.d_herdPosTolerance);
  f("maxHerdSep", d.d_maxHerdSeparation);
  i("dangerDelay", d.d_communicateDangerDelay);
  i("health", d.d_health);
  s("weaponFile", d.d_weaponDefFile);
  s("modelFile", d.d_modelFile);
  i("fire1", d.d_fire1OnAnimFrame);
  i("fire2", d.d_fire2OnAnimFrame);
  f("maxVerticalSpeed", d.d_maxVerticalSpeed);
  f("maxVerticalAcceleration", d.d_maxVerticalAcceleration);
  s("deathWeaponFile", d.d_deathWeaponDefFile);
  i("leaveWreck", d.d_leaveWreck);
  s("wreckModel", d.d_wreckModelFile);
  s("corpseModel", d.d_corpseModelFile);
  s("painParticle", d.d_painParticle);
  s("gibParticle", d.d_gibParticle);
  f("gibDamageAlive", d.d_gibDamageAlive);
  f("gibDamageDead", d.d_gibDamageDead);
  f("engineVolume", d.d_engineVolume);
  f("mainVolume", d.d_mainVolume);
  f("minDistance", d.d_minDistance);
  f("fadeDistance", d.d_fadeDistance);
  f("drawDistance", d.d_drawDistance);
  f("mass", d.d_mass);
  f("energyToDamage", d.d_energyToDamage);
  f("energyToDamageStationary", d.d_energyToDamageStationary);
  f("damageThreshold", d.d_damageThreshold);
  i("passThru", d.d_passThru);
  f("maxVelocity", d.d_maxVelocity);
  i("movable", d.d_movable);
  i("alwaysSensePlayer", d.d_alwaysSensePlayer);
  // The pointer is followed without a check, so dump may only be given a reader that has its
  // vehicle record. The test calls it after read has returned true.
  const TVehicleDefinition& v = *d.d_pVehiclePhysicsDef;
  // Values and keys are paired by position alone: entry 4 is v.skidfactor here and "skidfactor"
  // below. A field inserted in one list must go to the same place in the other.
  const float vehicle[] = {v.topspeed,      v.maxacceleration,        v.maxdeceleration,     v.hoverheight,
                           v.skidfactor,    v.maxangularvelocity,     v.maxangularacceleration, v.maxpitch,
                           v.maxpitchchange, v.pitchaccelerationfactor, v.pitchvelocityfactor, v.maxroll,
                           v.maxrollchange, v.rollfactor};
  const char* vehicleKeys[] = {"topspeed",       "maxacceleration",         "maxdeceleration",     "hoverheight",
                               "skidfactor",     "maxangularvelocity",      "maxangularacceleration", "maxpitch",
                               "maxpitchchange", "pitchaccelerationfactor", "pitchvelocityfactor", "maxroll",
                               "maxrollchange",  "rollfactor"};
  // 14 is the length of both arrays. It must grow with them, or an added entry would never reach
  // the map.
  for (int k = 0; k < 14; ++k) f(std::string("vehicle.") + vehicleKeys[k], vehicle[k]);
  i("vehicle.allowpitching", v.allowpitching);
  // Four corners with three axes each give twelve keys, from "vehicle.corner0x" to
  // "vehicle.corner3z".
  for (int c = 0; c < 4; ++c) {
    f("vehicle.corner" + std::to_string(c) + "x", v.corners[c].x);
    f("vehicle.corner" + std::to_string(c) + "y", v.corners[c].y);
    f("vehicle.corner" + std::to_string(c) + "z", v.corners[c].z);
  }
  const CFlightDef& fl = d.d_flightDef;
  // Here each name stands beside its value, and the loop takes its length from the array, so a new
  // float needs just one entry. The two integer fields follow separately because they are printed
  // through i.
  const std::pair<const char*, float> flight[] = {
      {"cruiseheight", fl.cruiseheight},       {"cruisedistance", fl.cruisedistance},
      {"approachdistance", fl.approachdistance}, {"leavedistance", fl.leavedistance},
      {"leaveheight", fl.leaveheight},         {"maxgroundavoidheight", fl.maxgroundavoidheight},
      {"mingroundavoidheight", fl.mingroundavoidheight}, {"minspeed", fl.minspeed},
      {"maxspeed", fl.maxspeed},               {"acceleration", fl.acceleration},
      {"deceleration", fl.deceleration},       {"maxturnspeed", fl.maxturnspeed},
      {"rotationfactor", fl.rotationfactor},   {"fireangle", fl.fireangle},
      {"bankfactor", fl.bankfactor},           {"maxrollangle", fl.maxrollangle},
      {"bankspeed", fl.bankspeed},             {"flightCeiling", fl.flightCeiling}};
  for (const auto& [key, value] : flight) f(std::string("flight.") + key, value);
  i("flight.maxignoretime", fl.maxignoretime);
  i("flight.minchasetime", fl.minchasetime);
  s("sample.death", d.d_deathSample);
  s("sample.gib", d.d_gibSample);
  s("sample.feeding", d.d_feedingSample);
  s("sample.moving", d.d_movingSample);
  s("sample.lonely", d.d_lonelySample);
  s("sample.engine", d.d_engineSample);
  s("sample.pain", d.d_painSample);
  // All five slots are written whether or not the definition fills them, so the expectation must
  // also list the defaults of the empty ones. At 13 keys a slot this makes 65 entries, such as
  // "effect0.name".
  for (int e = 0; e < 5; ++e) {
    const TAttachedEffectDef& a = d.d_attachedEffects[e];
    const std::string p = "effect" + std::to_string(e) + ".";
    s(p + "name", a.d_name);
    s(p + "offset", a.d_offset);
    s(p + "orientation", a.d_orientation);
    s(p + "pointtrail", a.d_pointTrail);
    s(p + "replaceonactivate", a.d_replacement);
    i(p + "onwhenmoving", a.d_onWhenMoving);
    i(p + "onwhenstopped", a.d_onWhenStopped);
    i(p + "onwhenairborne", a.d_onWhenAirborne);
    i(p + "pulse", a.d_pulse);
    i(p + "firedamage", a.d_fireDamage);
    i(p + "minpulsedelay", a.d_minPulseDelay);
    i(p + "maxpulsedelay", a.d_maxPulseDelay);
    f(p + "activateonhealth", a.d_activateOnHealth);
  }
  return out;
}

}  // namespace

class AnimalDefTest : public PathWorld {
 protected:
  void SetUp() override {
    PathWorld::SetUp();
    effects->setRuntimeFactory(testing_support::RecordingEffect::factory);
  }
  // Gives 0 for a name the model manager does not know, so a result of 0 means the model was not
  // precached. The output variable is ignored when the lookup fails.
  std::uint32_t modelType(const char* name) {
    std::uint32_t typeId = 0;
    return models->getTypeIdByName(name, &typeId) ? typeId : 0;
  }
};

// The writer is run on the scratch directory and prints one "file field value" line for each
// expected field. Every file it names is then read by CAnimalDefReader, and the dump is compared
// with those lines as text. What the dump does not hold, such as precached ids and reports, is
// checked by file name afterwards.
TEST_F(AnimalDefTest, FieldsMatchTheConfigparserWritersExpectation) {
#ifndef QUARNEL_AIMAP_PYTHON
  // The interpreter's path is a build setting. Without it the test counts as skipped, not failed,
  // and the rest of the body is not compiled.
  GTEST_SKIP() << "no Python";
#else
  const std::string command = std::string(QUARNEL_AIMAP_PYTHON) + " " + QUARNEL_AI_TEST_DIR +
                              "/animaldef_writer.py " + scratch.path();
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::map<std::string, std::map<std::string, std::string>> expected;
  char line[1024];
  // A line has to fit in 1023 characters with its newline, since the remainder of a longer one
  // would be parsed as a line of its own.
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string file, field, value;
    words >> file >> field;
    // The value is the whole rest of the line after the separating blanks, so a value with spaces
    // in it stays in one piece.
    std::getline(words >> std::ws, value);
    expected[file][field] = value;
  }
  // pclose gives the script's exit status. A writer that stopped half way fails here, before its
  // partial output is used as the expectation.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(expected.size(), 5u);
  for (const auto& [file, fields] : expected) {
    SCOPED_TRACE(file);
    // A fresh capture for each file keeps the counts and indexes checked below to the reports of
    // that file alone.
    AssertCapture asserts;
    CAnimalDefReader def;
    ASSERT_TRUE(def.read((scratch.path() + "/" + file + ".ini").c_str()));
    const auto got = dump(def);
    // Equal sizes are needed because the loop below walks the writer's fields only: a field that
    // just the dump knows would otherwise go unnoticed. A name that just the writer knows makes
    // at() throw.
    ASSERT_EQ(got.size(), fields.size());
    for (const auto& [field, value] : fields) EXPECT_EQ(got.at(field), value) << field;
    if (file == "ranges") {
      // Each report names the file, the section and the key.
      const std::string path = scratch.path() + "/ranges.ini";
      // The exact count comes first as an assertion, because the next lines index reports 0 and 1.
      // rfind with position 0 tests for a prefix, so the wording after the key is left open.
      ASSERT_EQ(asserts.count(), 2u);
      EXPECT_EQ(asserts.failures()[0].message.rfind(path + ": [AI_GROWTH] fullscale: ", 0), 0u)
          << asserts.failures()[0].message;
      EXPECT_EQ(asserts.failures()[1].message.rfind(path + ": [AI_MOVEMENT] walkspeed: ", 0), 0u)
          << asserts.failures()[1].message;
    } else if (file == "effects03") {
      // The count is not part of the dump, so it is checked here. The slots themselves were all
      // compared above.
      EXPECT_EQ(def.d_numAttachedEffects, 2);
    } else if (file == "nowreck") {
      // Corpse, pain and gib effects are precached; without leavewreck no wreck is.
      EXPECT_EQ(def.d_wreckId, CAnimalDefReader::NO_WRECK);
      EXPECT_EQ(modelType("models\\hulk.rsm"), 0u);
      // A corpse id belongs to the wreck manager and has to be translated by getCorpseType before
      // it can be compared with a model type. The assertion keeps NO_WRECK from being passed to
      // it.
      ASSERT_NE(def.d_corpseWreckId, CAnimalDefReader::NO_WRECK);
      EXPECT_EQ(CWreckMgr::Instance()->getCorpseType(def.d_corpseWreckId), modelType("models\\body.rsm"));
      std::uint32_t blood = 0, gibs = 0;
      ASSERT_TRUE(effects->getTypeIdByName("blood", &blood));
      ASSERT_TRUE(effects->getTypeIdByName("gibs", &gibs));
      // The reader keeps effect ids signed, with -1 for none as the last branch shows, hence the
      // casts.
      EXPECT_EQ(def.d_painEffectId, static_cast<std::int32_t>(blood));
      EXPECT_EQ(def.d_gibEffectId, static_cast<std::int32_t>(gibs));
      EXPECT_EQ(asserts.count(), 0u);
    } else if (file == "full") {
      // Every name precached: the model, the wreck (leavewreck 1) and both weapon files,
      // which this level cannot open.
      EXPECT_NE(modelType(def.d_modelFile), 0u);
      EXPECT_EQ(def.d_wreckId, modelType(def.d_wreckModelFile));
      // Needed beside the comparison above: modelType gives 0 for an unknown name, so two zeros
      // would also have matched.
      EXPECT_NE(def.d_wreckId, 0u);
      EXPECT_TRUE(asserts.sawMessage(std::string("Failed to open weapon file ") + def.d_weaponDefFile +
                                     " for precaching"));
      EXPECT_TRUE(asserts.sawMessage(std::string("Failed to open weapon file ") + def.d_deathWeaponDefFile +
                                     " for precaching"));
      EXPECT_EQ(def.d_numAttachedEffects, 5);
    } else {
      // A definition handled here names no wreck, corpse or pain effect, so the ids keep their
      // "none" values and reading reports nothing.
      EXPECT_EQ(def.d_wreckId, CAnimalDefReader::NO_WRECK);
      EXPECT_EQ(def.d_corpseWreckId, CAnimalDefReader::NO_WRECK);
      EXPECT_EQ(def.d_painEffectId, -1);
      EXPECT_EQ(asserts.count(), 0u);
    }
  }
#endif
}

// Pins the limit for particle names from both sides: 64 characters are refused and 63 are kept
// whole. A refused name leaves its field empty instead of cut short, and read still succeeds. The
// two reports are for modelfile and painparticle.
TEST_F(AnimalDefTest, OverlongNamesAreRefusedAndReported) {
  const std::string longName(200, 'x');
  scratch.writeFile("def.ini", "[AI_MOVEMENT]\nwalkspeed = <int> 5\nrunspeed = <int> 9\n"
                               "[VEHICLE_PHYSICAL]\nmodelfile = <string> " + longName + "\n"
                               "[ON_DEATH]\npainparticle = <string> " + std::string(64, 'p') + "\n"
                               "gibparticle = <string> " + std::string(63, 'g') + "\n");
  AssertCapture asserts;
  CAnimalDefReader def;
  ASSERT_TRUE(def.read("def.ini"));
  EXPECT_STREQ(def.d_modelFile, "");
  EXPECT_STREQ(def.d_painParticle, "");
  EXPECT_EQ(std::string(def.d_gibParticle), std::string(63, 'g'));
  EXPECT_EQ(asserts.count(), 2u);
}

// Values outside a field's range are moved to the nearest limit and reported, and read still
// returns true. 70000 becomes 65535, -20 becomes 0, and the 150 of collseperation lies within its
// range, so it stays and causes no report.
TEST_F(AnimalDefTest, DistancesBeyondWhatTheBrainHoldsAreHeldAndReportedWithFileAndKey) {
  scratch.writeFile("far.ini", "[AI_MOVEMENT]\nwalkspeed = <int> 5\nrunspeed = <int> 9\n"
                               "maxseperationownkind = <float> 70000\ncollseperation = <float> 150\n"
                               "[AI_SENSES]\nhearrange = <float> -20\nsightrange = <float> 3000000000\n"
                               "[VISIBILITY]\ndrawdistance = <float> 70000\n");
  AssertCapture asserts;
  CAnimalDefReader def;
  ASSERT_TRUE(def.read("far.ini"));
  EXPECT_FLOAT_EQ(def.d_maxSeparationOwnKind, 65535.0f);
  EXPECT_FLOAT_EQ(def.d_collSeparation, 150.0f);
  EXPECT_FLOAT_EQ(def.d_hearRange, 0.0f);
  // As a float, INT32_MAX rounds to 2147483648, so the expectation is converted in the same way
  // before comparing.
  EXPECT_FLOAT_EQ(def.d_sightRange, static_cast<float>(INT32_MAX));
  EXPECT_FLOAT_EQ(def.d_drawDistance, 65535.0f);
  std::vector<std::string> heads;
  // "far.ini" has seven characters and its colon is at index 7. Searching from 8 skips that one
  // and cuts at the colon after the key, so the 8 depends on the length of the file name.
  for (const auto& f : asserts.failures()) heads.push_back(f.message.substr(0, f.message.find(':', 8)));
  // The reports follow the order in which the reader takes the keys, not the file, where
  // AI_MOVEMENT comes before AI_SENSES.
  EXPECT_EQ(heads, (std::vector<std::string>{"far.ini: [AI_SENSES] sightrange", "far.ini: [AI_SENSES] hearrange",
                                             "far.ini: [AI_MOVEMENT] maxseperationownkind",
                                             "far.ini: [VISIBILITY] drawdistance"}));
}

TEST_F(AnimalDefTest, SamplesLoadAsThreeDInTheirOrderAndAreReleasedWithTheDefinition) {
  CAudioManager audio;
  RecordingBackEnd* backEnd = RecordingBackEnd::install(audio);
  getProjData()->setAudioManager(&audio);
  const std::string wave = testing_support::fileContents(std::string(QUARNEL_AUDIO_FIXTURES) + "/sox-mono8.wav");
  // All four files hold the same sound, as the recorded calls tell the samples apart by path only.
  for (const char* name : {"die", "gib", "eat", "pain"}) scratch.writeFile(std::string("s/") + name + ".wav", wave);
  scratch.writeFile("def.ini", "[AI_MOVEMENT]\nwalkspeed = <int> 5\nrunspeed = <int> 9\n"
                               "[SOUND]\npain = <string> \"s\\pain.wav\"\nfeeding = <string> \"s\\eat.wav\"\n"
                               "death = <string> \"s\\die.wav\"\ngib = <string> \"s\\gib.wav\"\n");
  {
    CAnimalDefReader def;
    ASSERT_TRUE(def.read("def.ini"));
    // Death, gib, pain and feeding load in this order although the file lists pain and feeding
    // first. The quotes around the names in the file are gone from the paths.
    EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"loadSample3D s\\die.wav 1", "loadSample3D s\\gib.wav 1",
                                                        "loadSample3D s\\pain.wav 1", "loadSample3D s\\eat.wav 1"}));
    // The file has no moving sound, and a slot without a sample holds 0.
    EXPECT_EQ(def.d_samples[CAnimalDefReader::SAMPLE_MOVING], 0u);
    EXPECT_NE(def.d_samples[CAnimalDefReader::SAMPLE_PAIN], 0u);
    // Emptied just before def leaves its block, so that what is recorded next comes from its
    // destruction.
    backEnd->calls.clear();
  }
  // Pain first, then death, gib and feeding; the empty slots release nothing.
  ASSERT_EQ(backEnd->calls.size(), 4u);
  for (const std::string& call : backEnd->calls) EXPECT_EQ(call.rfind("releaseSample", 0), 0u) << call;
  // The audio manager is a local of this test, so the project data must let go of it before it is
  // destroyed. The definition had to go earlier still, as its samples are released through that
  // manager.
  getProjData()->setAudioManager(nullptr);
}

}  // namespace animal_def_test
