/*
 * Turns one ini file into the ready-to-use definition of a kind of AI unit. Binding comes first:
 * every key is tied to the address of a field, so the values arrive straight in the object and a
 * key the file lacks leaves its field alone. Once the file is in, the values are checked and the
 * distances corrected, then the named weapons, models, effects, wrecks and samples are registered
 * or loaded, with their ids and handles kept beside the names. Problems are reported with file,
 * section and key, and the reading goes on. The sample handles belong to the definition, which
 * releases them when it is read again or destroyed.
 */
#include "ai/AnimalDefReader.h"

#include "Audio/AudioManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/Brain.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The same constants serve the bindings and the reports, so a report shows the section exactly as
// it is looked up in the file.
constexpr const char* GROWTH = "AI_GROWTH";
constexpr const char* MOVEMENT = "AI_MOVEMENT";
constexpr const char* SENSES = "AI_SENSES";
constexpr const char* WEAPONS = "AI_WEAPONS";
constexpr const char* VEHICLE = "VEHICLE_PHYSICAL";
constexpr const char* FLIGHT = "FLIGHT_PHYSICAL";
constexpr const char* DEATH = "ON_DEATH";
constexpr const char* SOUND = "SOUND";
constexpr const char* VISIBILITY = "VISIBILITY";
constexpr const char* INTERACTION = "INTERACTION";
constexpr const char* EFFECTS = "ATTACHED_EFFECTS";

// A refused binding is reported and the rest are still bound.
void bind(CIniManager* ini, const char* section, const char* key, void* variable, std::uint32_t type) {
  // The registration is itself the asserted condition, so ASSERT_TEXT has to evaluate its argument
  // in every build; otherwise no key would be bound.
  ASSERT_TEXT(ini->registerItem(section, key, variable, type), "0");
}
template <std::size_t N>
void bindString(CIniManager* ini, const char* section, const char* key, char (&buffer)[N]) {
  ASSERT_TEXT(ini->registerItem(section, key, buffer, INITYPE_STRING), "0");
}

// The effect-object definition of a particle name, added when the manager lacks it; -1 none.
std::int32_t effectId(const char* name) {
  // An empty name means the file asked for no effect, and without an object manager there is
  // nowhere to look one up; both give -1.
  if (!name[0] || !theObjectManager) return -1;
  std::uint32_t typeId = 0;
  // The order matters: the definition is added only when the lookup fails, so a name already known
  // to the manager is not added a second time. Both calls deliver the id through typeId.
  if (theObjectManager->getTypeIdByNameInManager(CAnimalDefReader::EFFECT_MANAGER_ID, name, &typeId) ||
      theObjectManager->addDefinitionToManager(CAnimalDefReader::EFFECT_MANAGER_ID, name, &typeId))
    return static_cast<std::int32_t>(typeId);
  return -1;
}

}  // namespace

// The vehicle definition has to exist before attach runs, because attach binds the addresses of
// its fields.
CAnimalDefReader::CAnimalDefReader() : d_pVehiclePhysicsDef(std::make_unique<TVehicleDefinition>()) {
  setFlightDefaults();
}

CAnimalDefReader::~CAnimalDefReader() {
  ASSERT_TEXT(d_pVehiclePhysicsDef, "d_pVehiclePhysicsDef");
  CAudioManager* audio = getProjData()->getAudioManager();
  // Names each slot of Sample once. A new slot has to be added here and to the table in
  // loadSamples, or its handle is never loaded or never released.
  static constexpr Sample RELEASE_ORDER[] = {SAMPLE_PAIN,   SAMPLE_DEATH,  SAMPLE_GIB,   SAMPLE_FEEDING,
                                             SAMPLE_MOVING, SAMPLE_LONELY, SAMPLE_ENGINE};
  for (Sample s : RELEASE_ORDER)
    if (d_samples[s] && audio) audio->releaseSample(d_samples[s]);
}

// The definition's own flight defaults, which differ from the controller's.
void CAnimalDefReader::setFlightDefaults() {
  // Gives a value to each field that attach binds under FLIGHT_PHYSICAL, since a key left out of
  // the file is not written. This runs in the constructor only, so a second reading starts from
  // the values of the first.
  CFlightDef& f = d_flightDef;
  f.cruiseheight = 3500.0f;
  f.cruisedistance = 8000.0f;
  f.approachdistance = 1000.0f;
  f.leavedistance = 5000.0f;
  f.leaveheight = 1500.0f;
  f.maxgroundavoidheight = 1200.0f;
  f.mingroundavoidheight = 500.0f;
  f.minspeed = 30.0f;
  f.maxspeed = 50.0f;
  f.acceleration = 2.0f;
  f.deceleration = 2.0f;
  f.maxturnspeed = 75.0f;
  f.rotationfactor = 0.0015f;
  f.fireangle = 0.8f;
  f.bankfactor = 0.0f;  // files that leave it out bank not at all
  f.maxrollangle = 0.0f;
  f.bankspeed = 45.0f;
  f.maxignoretime = 5000;
  f.minchasetime = 6000;
  f.flightCeiling = 6000.0f;
  // No key is bound to the three squares, so reading a file leaves them at zero; they do not
  // follow the distances set above.
  f.cruiseDistanceSq = f.approachDistanceSq = f.leaveDistanceSq = 0.0f;
}

// Only addresses are handed over here and the values arrive later, so this object has to stay in
// place until the file is read. Fields that are not reset below keep what they held, which is
// their default on a first reading.
void CAnimalDefReader::attach(CIniManager* ini) {
  ASSERT_TEXT(ini, "pIniMgr");
  if (!ini) return;
  // A file name cut to its field would name another file: an overlong value is refused.
  ini->setKeepOverlongStrings(true);
  // bind takes a void pointer, so the compiler cannot check the tag against the field. An int32
  // field such as d_health needs I; bound with F it would receive the bit pattern of a float.
  constexpr std::uint32_t I = INITYPE_INT, F = INITYPE_FLOAT;
  bind(ini, GROWTH, "fullscale", &d_fullScale, F);
  bind(ini, GROWTH, "scalerangepcnt", &d_scaleRange, F);
  bind(ini, MOVEMENT, "walkspeed", &d_walkSpeed, I);
  bind(ini, MOVEMENT, "runspeed", &d_runSpeed, I);
  bind(ini, SENSES, "sightrange", &d_sightRange, F);
  bind(ini, SENSES, "hearrange", &d_hearRange, F);
  bind(ini, MOVEMENT, "turnonspotspeed", &d_turnOnSpotSpeed, F);
  bind(ini, MOVEMENT, "maxseperationownkind", &d_maxSeparationOwnKind, F);
  bind(ini, MOVEMENT, "minseperationownkind", &d_minSeparationOwnKind, F);
  bind(ini, MOVEMENT, "collseperation", &d_collSeparation, F);
  bind(ini, MOVEMENT, "herdpostolerance", &d_herdPosTolerance, F);
  bind(ini, MOVEMENT, "maxherdseperation", &d_maxHerdSeparation, F);
  bind(ini, SENSES, "communicatedangerdelay", &d_communicateDangerDelay, I);
  bind(ini, GROWTH, "health", &d_health, I);
  bindString(ini, WEAPONS, "weapondeffile", d_weaponDefFile);

  // The bound addresses lie inside the object the unique_ptr owns; replacing that object between
  // attach and the reading would leave them dangling.
  TVehicleDefinition& v = *d_pVehiclePhysicsDef;
  const struct {
    const char* key;
    float* value;
  } vehicleFloats[] = {{"topspeed", &v.topspeed},
                       {"maxacceleration", &v.maxacceleration},
                       {"maxdeceleration", &v.maxdeceleration},
                       {"hoverheight", &v.hoverheight},
                       {"skidfactor", &v.skidfactor},
                       {"maxangularvelocity", &v.maxangularvelocity},
                       {"maxangularacceleration", &v.maxangularacceleration},
                       {"maxpitch", &v.maxpitch},
                       {"maxpitchchange", &v.maxpitchchange},
                       {"pitchaccelerationfactor", &v.pitchaccelerationfactor},
                       {"pitchvelocityfactor", &v.pitchvelocityfactor},
                       {"maxroll", &v.maxroll},
                       {"maxrollchange", &v.maxrollchange},
                       {"rollfactor", &v.rollfactor}};
  for (const auto& f : vehicleFloats) bind(ini, VEHICLE, f.key, f.value, F);
  // Kept out of the table above because it is an integer, while that loop binds each entry as a
  // float.
  bind(ini, VEHICLE, "allowpitching", &v.allowpitching, I);
  for (int c = 0; c < 4; ++c) {
    // Builds twelve keys in all; c = 2 gives corner2x, corner2y and corner2z. The key text is a
    // temporary, so registerItem must not hold on to the pointer after the call.
    const std::string corner = "corner" + std::to_string(c);
    bind(ini, VEHICLE, (corner + "x").c_str(), &v.corners[c].x, F);
    bind(ini, VEHICLE, (corner + "y").c_str(), &v.corners[c].y, F);
    bind(ini, VEHICLE, (corner + "z").c_str(), &v.corners[c].z, F);
  }
  bindString(ini, VEHICLE, "modelfile", d_modelFile);
  bind(ini, WEAPONS, "fire1onanimframe", &d_fire1OnAnimFrame, I);
  bind(ini, WEAPONS, "fire2onanimframe", &d_fire2OnAnimFrame, I);
  bind(ini, VEHICLE, "maxverticalspeed", &d_maxVerticalSpeed, F);
  bind(ini, VEHICLE, "maxverticalacceleration", &d_maxVerticalAcceleration, F);

  CFlightDef& fl = d_flightDef;
  const struct {
    const char* key;
    void* value;
    std::uint32_t type;
  } flight[] = {{"cruiseheight", &fl.cruiseheight, F},
                {"cruisedistance", &fl.cruisedistance, F},
                {"approachdistance", &fl.approachdistance, F},
                {"leavedistance", &fl.leavedistance, F},
                {"leaveheight", &fl.leaveheight, F},
                {"maxgroundavoidheight", &fl.maxgroundavoidheight, F},
                {"mingroundavoidheight", &fl.mingroundavoidheight, F},
                {"minspeed", &fl.minspeed, F},
                {"maxspeed", &fl.maxspeed, F},
                {"acceleration", &fl.acceleration, F},
                {"deceleration", &fl.deceleration, F},
                {"maxturnspeed", &fl.maxturnspeed, F},
                {"rotationfactor", &fl.rotationfactor, F},
                {"fireangle", &fl.fireangle, F},
                {"bankfactor", &fl.bankfactor, F},
                {"maxrollangle", &fl.maxrollangle, F},
                {"bankspeed", &fl.bankspeed, F},
                {"maxignoretime", &fl.maxignoretime, I},
                {"minchasetime", &fl.minchasetime, I},
                {"flightCeiling", &fl.flightCeiling, F}};
  // The type comes from the table because maxignoretime and minchasetime are integers among
  // floats.
  for (const auto& f : flight) bind(ini, FLIGHT, f.key, f.value, f.type);

  // The ON_DEATH fields go back to their defaults at every attach, so a second file that leaves
  // out a name does not inherit the one from the first. The sections bound above have no such
  // reset.
  d_deathWeaponDefFile[0] = d_wreckModelFile[0] = d_corpseModelFile[0] = '\0';
  d_painParticle[0] = d_gibParticle[0] = '\0';
  d_painEffectId = d_gibEffectId = -1;
  d_leaveWreck = 0;
  // These two repeat the initial values in the class; change both places together.
  d_gibDamageAlive = 200.0f;
  d_gibDamageDead = 50.0f;
  bindString(ini, DEATH, "weapondeffile", d_deathWeaponDefFile);
  bind(ini, DEATH, "leavewreck", &d_leaveWreck, I);
  bindString(ini, DEATH, "wreckmodelfile", d_wreckModelFile);
  bindString(ini, DEATH, "corpsemodelfile", d_corpseModelFile);
  bindString(ini, DEATH, "painparticle", d_painParticle);
  bindString(ini, DEATH, "gibparticle", d_gibParticle);
  bind(ini, DEATH, "gibdamagealive", &d_gibDamageAlive, F);
  bind(ini, DEATH, "gibdamagedead", &d_gibDamageDead, F);

  // Names and volumes are reset as for ON_DEATH, but the handles in d_samples are left alone:
  // loadSamples still needs the old ones to release them.
  d_deathSample[0] = d_gibSample[0] = d_feedingSample[0] = d_movingSample[0] = '\0';
  d_lonelySample[0] = d_engineSample[0] = d_painSample[0] = '\0';
  d_engineVolume = d_mainVolume = 1.0f;
  bindString(ini, SOUND, "death", d_deathSample);
  bindString(ini, SOUND, "gib", d_gibSample);
  bindString(ini, SOUND, "feeding", d_feedingSample);
  bindString(ini, SOUND, "moving", d_movingSample);
  bindString(ini, SOUND, "lonely", d_lonelySample);
  bindString(ini, SOUND, "engine", d_engineSample);
  bindString(ini, SOUND, "pain", d_painSample);
  bind(ini, SOUND, "enginevolume", &d_engineVolume, F);
  bind(ini, SOUND, "mainvolume", &d_mainVolume, F);
  bind(ini, SOUND, "mindistance", &d_minDistance, F);

  bind(ini, VISIBILITY, "fadedistance", &d_fadeDistance, F);
  bind(ini, VISIBILITY, "drawdistance", &d_drawDistance, F);

  bind(ini, INTERACTION, "mass", &d_mass, F);
  bind(ini, INTERACTION, "energytodamage", &d_energyToDamage, F);
  bind(ini, INTERACTION, "energytodamagestationary", &d_energyToDamageStationary, F);
  bind(ini, INTERACTION, "damagethreshold", &d_damageThreshold, F);
  bind(ini, INTERACTION, "passthru", &d_passThru, I);
  bind(ini, INTERACTION, "maxvelocity", &d_maxVelocity, F);
  bind(ini, INTERACTION, "movable", &d_movable, I);
  bind(ini, SENSES, "alwayssenseplayer", &d_alwaysSensePlayer, I);

  // Binds all five records, name0 to name4, whether or not the file uses them; a record whose name
  // stays empty counts as unused.
  for (std::uint32_t i = 0; i < MAX_ATTACHED_EFFECTS; ++i) {
    TAttachedEffectDef& e = d_attachedEffects[i];
    // The longest key, replaceonactivate4, takes 18 characters and the terminator. The buffer is
    // overwritten for each key, so a binding cannot rely on its address.
    char key[32];
    // The buffer is taken as auto& so that it keeps its array type; a decayed pointer would not
    // match bindString.
    auto text = [&](const char* pattern, auto& buffer) {
      std::snprintf(key, sizeof key, pattern, i);
      bindString(ini, EFFECTS, key, buffer);
    };
    auto value = [&](const char* pattern, void* variable, std::uint32_t type) {
      std::snprintf(key, sizeof key, pattern, i);
      bind(ini, EFFECTS, key, variable, type);
    };
    text("name%u", e.d_name);
    text("offset%u", e.d_offset);
    text("orientation%u", e.d_orientation);
    text("pointtrail%u", e.d_pointTrail);
    text("replaceonactivate%u", e.d_replacement);
    value("onwhenmoving%u", &e.d_onWhenMoving, I);
    value("onwhenstopped%u", &e.d_onWhenStopped, I);
    value("onwhenairborne%u", &e.d_onWhenAirborne, I);
    value("pulse%u", &e.d_pulse, I);
    value("firedamage%u", &e.d_fireDamage, I);
    value("minpulsedelay%u", &e.d_minPulseDelay, I);
    value("maxpulsedelay%u", &e.d_maxPulseDelay, I);
    value("activateonhealth%u", &e.d_activateOnHealth, F);
  }
}

bool CAnimalDefReader::read(const char* fileName) {
  // Stored before the reading starts because the checks in finish put this name into their
  // reports. A null name is stored as empty.
  d_fileName = fileName ? fileName : "";
  return readScript(this, fileName);
}

// Only reports and changes nothing. A sightrange of -5 in a definition without a file name reads
// "unit definition: [AI_SENSES] sightrange: -5.000000 is below 0; taken as 0".
void CAnimalDefReader::report(const char* section, const char* key, const std::string& problem) const {
  const std::string message = (d_fileName.empty() ? std::string("unit definition") : d_fileName) + ": [" +
                              section + "] " + key + ": " + problem;
  // The source position passed on is the same for every problem, so the message alone tells which
  // check failed.
  assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
}

void CAnimalDefReader::checkDistances() {
  constexpr std::uint32_t WIDE = static_cast<std::uint32_t>(INT32_MAX);
  // byDefault has two uses: it replaces a value that is not finite, and it decides about negative
  // ones. With 0 a negative value is raised to 0; with -1 it is left as read. The entries repeat
  // the initial values in the class and have to agree with them.
  const struct {
    const char* section;
    const char* key;
    float* value;
    float byDefault;
    std::uint32_t limit;
  } distances[] = {{SENSES, "sightrange", &d_sightRange, 0.0f, WIDE},
                   {SENSES, "hearrange", &d_hearRange, 0.0f, WIDE},
                   {MOVEMENT, "maxseperationownkind", &d_maxSeparationOwnKind, 0.0f, CBrain::MAX_SQUARED_RANGE},
                   {MOVEMENT, "minseperationownkind", &d_minSeparationOwnKind, 0.0f, CBrain::MAX_SQUARED_RANGE},
                   {MOVEMENT, "collseperation", &d_collSeparation, 0.0f, CBrain::MAX_SQUARED_RANGE},
                   {MOVEMENT, "maxherdseperation", &d_maxHerdSeparation, 0.0f, CBrain::MAX_SQUARED_RANGE},
                   {MOVEMENT, "herdpostolerance", &d_herdPosTolerance, 0.0f, WIDE},
                   {VISIBILITY, "fadedistance", &d_fadeDistance, -1.0f, WIDE},
                   {VISIBILITY, "drawdistance", &d_drawDistance, -1.0f, CBrain::MAX_SQUARED_RANGE}};
  for (const auto& d : distances) {
    // Tested first because every comparison with NaN is false, so NaN would pass both tests below
    // unnoticed.
    if (!std::isfinite(*d.value)) {
      report(d.section, d.key, "not a finite number; the default is kept");
      *d.value = d.byDefault;
    } else if (*d.value < 0.0f && d.byDefault == 0.0f) {  // a negative visibility distance means "none given"
      // Reported before the value is overwritten, so that the message shows what the file held.
      report(d.section, d.key, std::to_string(*d.value) + " is below 0; taken as 0");
      *d.value = 0.0f;
    } else if (static_cast<double>(*d.value) > static_cast<double>(d.limit)) {
      report(d.section, d.key, std::to_string(*d.value) + " is above " + std::to_string(d.limit) + "; taken as " +
                                   std::to_string(d.limit));
      *d.value = static_cast<float>(d.limit);
    }
  }
}

void CAnimalDefReader::finish() {
  // Each check names the file and the key, and the value stays as read (as the game took it).
  if (!(d_fullScale > 0.0f && d_fullScale < 1000.0f))
    report(GROWTH, "fullscale", "outside (0, 1000): d_fullScale>0.0f && d_fullScale<1000.0f");
  // The checks are written as "not inside the range" rather than "outside it", so that NaN, which
  // fails both comparisons, is reported too.
  if (!(d_scaleRange >= 0.0f && d_scaleRange <= 100.0f))
    report(GROWTH, "scalerangepcnt", "outside [0, 100]: d_scaleRange>=0.0f && d_scaleRange<=100.0f");
  // The initial value 0 fails as well, so a definition that gives no walkspeed is reported; the
  // same holds for runspeed.
  if (!(d_walkSpeed > 1 && d_walkSpeed < 1000))
    report(MOVEMENT, "walkspeed", "outside 2 to 999: d_walkSpeed>1 && d_walkSpeed<1000");
  if (!(d_runSpeed > 1 && d_runSpeed < 1000))
    report(MOVEMENT, "runspeed", "outside 2 to 999: d_runSpeed>1 && d_runSpeed<1000");
  if (!(d_maxVerticalSpeed >= 0.0f)) report(VEHICLE, "maxverticalspeed", "below 0: d_maxVerticalSpeed >= 0.0f");
  if (!(d_maxVerticalAcceleration >= 0.0f))
    report(VEHICLE, "maxverticalacceleration", "below 0: d_maxVerticalAcceleration >= 0.0f");
  // Unlike the checks above, this one corrects the fields it reports.
  checkDistances();
  // Needs the names from the file, so it cannot move into attach. It runs even when a check has
  // reported a problem.
  precache();
  if (!(d_passThru == CGameObject::PENETRABLE_YES || d_passThru == CGameObject::PENETRABLE_SLOWED ||
        d_passThru == CGameObject::PENETRABLE_NO))
    report(INTERACTION, "passthru", "not one of the penetrability values: (d_passThru == CGameObject::PENETRABLE_YES) || "
                                    "(d_passThru == CGameObject::PENETRABLE_SLOWED) || "
                                    "(d_passThru == CGameObject::PENETRABLE_NO)");
  loadSamples();
  // Counts named records wherever they stand. With only name0 and name3 given the result is 2
  // although the second one sits at index 3, so the count is no upper bound for the index.
  d_numAttachedEffects = 0;
  for (const TAttachedEffectDef& e : d_attachedEffects)
    if (e.d_name[0]) ++d_numAttachedEffects;
}

void CAnimalDefReader::precache() {
  if (d_weaponDefFile[0]) getWorldMgr()->precacheWeaponFile(d_weaponDefFile);
  if (d_deathWeaponDefFile[0]) getWorldMgr()->precacheWeaponFile(d_deathWeaponDefFile);
  if (d_modelFile[0] && theObjectManager) {
    std::uint32_t typeId = 0;
    // The id is not kept; the point is that the model is registered with the manager, and it is
    // added only if it is not there yet.
    if (!theObjectManager->getTypeIdByNameInManager(MODEL_MANAGER_ID, d_modelFile, &typeId))
      theObjectManager->addDefinitionToManager(MODEL_MANAGER_ID, d_modelFile, &typeId);
  }
  d_painEffectId = effectId(d_painParticle);
  d_gibEffectId = effectId(d_gibParticle);
  // Set back first, so that a definition without a corpse model does not keep the id of an earlier
  // reading.
  d_corpseWreckId = NO_WRECK;
  if (d_corpseModelFile[0]) CWreckMgr::Instance()->registerCorpseModel(d_corpseModelFile, &d_corpseWreckId);
  d_wreckId = NO_WRECK;
  // A wreck needs both the leavewreck flag and a model name, whereas a corpse above needs only its
  // name.
  if (d_leaveWreck && d_wreckModelFile[0]) {
    // The id goes through a local and is copied only on success, so after a failure d_wreckId
    // stays NO_WRECK.
    std::uint32_t typeId = NO_WRECK;
    if (CWreckMgr::Instance()->precacheWreck(d_wreckModelFile, &typeId)) d_wreckId = typeId;
  }
}

void CAnimalDefReader::loadSamples() {
  CAudioManager* audio = getProjData()->getAudioManager();
  // Pairs each name with its slot explicitly, because the loading order is not that of Sample:
  // SAMPLE_PAIN is slot 5 but is loaded third.
  const struct {
    Sample slot;
    const char* name;
  } order[] = {{SAMPLE_DEATH, d_deathSample},   {SAMPLE_GIB, d_gibSample},       {SAMPLE_PAIN, d_painSample},
               {SAMPLE_FEEDING, d_feedingSample}, {SAMPLE_MOVING, d_movingSample}, {SAMPLE_LONELY, d_lonelySample},
               {SAMPLE_ENGINE, d_engineSample}};
  for (const auto& s : order) {
    // A definition read twice lets go of the samples of the first reading.
    if (d_samples[s.slot] && audio) audio->releaseSample(d_samples[s.slot]);
    // The slot is overwritten in every case; 0 stands for no sample. That way a handle released
    // just above is not released again by the destructor when the new file names no sample.
    d_samples[s.slot] = (s.name[0] && audio) ? audio->loadSample3D(s.name, 1) : 0;
  }
}
