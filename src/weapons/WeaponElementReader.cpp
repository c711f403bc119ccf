// WeaponsCreator: one ElementOne..ElementFive block of a weapons file.
#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ElementTargeting.h"
#include "weapons/ExpireEffect.h"
#include "weapons/ShotRecord.h"
#include "weapons/WeaponsCreator.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// Turns one element block of a weapons file into a WeaponElementDef, either a new object or, on a
// re-read, the one already in the slot. readElement picks the kind, has readInstant or
// readProjectile read the kind's own block, then passes the outer block to readFiring for
// ammunition, shots, effects, trigger and sounds. Many keys are optional and leave their field as
// it was, so a re-read keeps old values unless the code resets them. Order matters: a controller
// must exist before its targeting is read, and the shot records before the offset and direction
// tables fill them.
constexpr std::size_t TEMP_TEXT_LENGTH = 256;

float scale() { return static_cast<float>(weapons_reader::scale()); }

// __LINE__ expands here, so every report made through this function carries the same line; the
// message has to tell them apart.
void report(const std::string& message, const char* expression) {
  assertFailedMsg(message.c_str(), expression, __FILE__, __LINE__);
}
// The format must hold exactly one %s, for the file name. Text beyond 511 characters is cut.
std::string withFile(const char* format) {
  char text[512];
  std::snprintf(text, sizeof text, format, weapons_reader::fileName());
  return text;
}

bool has(const CBlock* block, const char* key) {
  CParameter* found = nullptr;
  return block->findParameter(key, &found);
}
// Refuses a text that is too long instead of cutting it: the size must be strictly below the
// capacity. Callers cannot tell a text that is too long from a missing one.
bool readText(const CBlock* block, const char* key, char* out, std::size_t capacity) {
  return block->parseStringGetSize(key) < capacity && block->parseString(key, out, capacity);
}
// Not the opposite of isNo: a missing key, a lower-case word or any other text is false in both.
// Callers choose the default by the function they use: isYes for a flag that is off without its
// key, !isNo for one that is on.
bool isYes(const CBlock* block, const char* key) {
  char text[TEMP_TEXT_LENGTH] = {};
  return readText(block, key, text, sizeof text) && std::strcmp(text, "YES") == 0;
}
bool isNo(const CBlock* block, const char* key) {
  char text[TEMP_TEXT_LENGTH] = {};
  return readText(block, key, text, sizeof text) && std::strcmp(text, "NO") == 0;
}
// A float times the scale, only when present.
void readScaled(const CBlock* block, const char* key, float* field) {
  // Scaling only after a successful parse keeps a default, or a value already scaled by an earlier
  // read, from being scaled again.
  if (block->parseFloat(key, field)) *field *= scale();
}
// A negative number wraps around: -1 is stored as 4294967295.
void readUnsigned(const CBlock* block, const char* key, std::uint32_t* field) {
  std::int32_t value = 0;
  if (block->parseInt(key, &value)) *field = static_cast<std::uint32_t>(value);
}
// The answer tells whether the key was there, which readFiring uses to decide whether to read on.
// An integer goes through a local, so a missing key leaves the field alone.
template <typename T>
bool readStop(const CBlock* block, const char* key, T* field) {
  if constexpr (std::is_same_v<T, float>) {
    return block->parseFloat(key, field);
  } else {
    std::int32_t value = 0;
    if (!block->parseInt(key, &value)) return false;
    *field = static_cast<T>(value);
    return true;
  }
}

// --- light and sound blocks ---

void readLight(const CBlock* block, LightEffectProperties* light) {
  *light = LightEffectProperties{};
  Vector3 v;
  if (block->parseVector("Ambient", &v)) light->ambient[0] = v.x, light->ambient[1] = v.y, light->ambient[2] = v.z;
  if (block->parseVector("Diffuse", &v)) light->diffuse[0] = v.x, light->diffuse[1] = v.y, light->diffuse[2] = v.z;
  readScaled(block, "SizeX", &light->splatMinWidth);
  readScaled(block, "SizeY", &light->splatMinHeight);
  readScaled(block, "Range", &light->range);
  readUnsigned(block, "FadeInDelay", &light->fadeInDelay);
  readUnsigned(block, "FadeOutDelay", &light->fadeOutDelay);
  char text[TEMP_TEXT_LENGTH] = {};
  if (block->parseStringGetSize("Effects") >= TEMP_TEXT_LENGTH) {
    assertFailed("ParamBlock->parseStringGetSize( \"Effects\") < TEMP_TEXT_LENGTH", __FILE__, __LINE__);
  } else if (block->parseString("Effects", text, sizeof text)) {
    std::uint16_t bits = 0;
    // Searching for substrings lets one text name several targets in any order and with any
    // separator: a text with D3DLIGHT and WATER gives 1 | 8 = 9. A text with none of these words
    // stores 0 in place of the default.
    if (std::strstr(text, "D3DLIGHT")) bits |= 1;
    if (std::strstr(text, "LIGHTMAP")) bits |= 2;
    if (std::strstr(text, "FACTOR")) bits |= 4;
    if (std::strstr(text, "WATER")) bits |= 8;
    if (std::strstr(text, "BUILDINGS")) bits |= 16;
    light->effects = bits;
  }
  if (block->parseStringGetSize("Type") >= TEMP_TEXT_LENGTH) {
    assertFailed("ParamBlock->parseStringGetSize( \"Type\") < TEMP_TEXT_LENGTH", __FILE__, __LINE__);
  } else if (block->parseString("Type", text, sizeof text)) {
    // Unlike Effects, the whole text must match; an unknown type leaves the default.
    if (std::strcmp(text, "POINT") == 0) light->type = LightEffectType::Point;
    if (std::strcmp(text, "SPOT") == 0) light->type = LightEffectType::Spot;
    if (std::strcmp(text, "DIRECTIONAL") == 0) light->type = LightEffectType::Directional;
  }
  std::int32_t map = 0;
  // A negative ID counts as no custom light map and leaves both fields at their defaults.
  if (block->parseInt("LightMapID", &map) && map >= 0) {
    light->customLightmap = 1;
    light->lightmapIndex = static_cast<std::uint32_t>(map);
  }
  if (block->parseVector("Direction", &v)) light->direction = v.normalise();
  block->parseFloat("phi", &light->outerCone);
  block->parseFloat("theta", &light->innerCone);
}

// False when the block has no file name (it is then ignored).
bool readSound(const CBlock* block, WeaponSoundRecord* sound) {
  *sound = WeaponSoundRecord{};
  if (!readText(block, "SFXFilename", sound->fileName, sizeof sound->fileName)) return false;
  sound->loop = isYes(block, "Loop") ? 1 : 0;
  block->parseFloat("Volume", &sound->volume);
  block->parseFloat("MinDistance", &sound->minDistance);
  return true;
}

void readRumble(const CBlock* block, CRumbleEffect* rumble) {
  *rumble = CRumbleEffect{};
  ReadRumbleEffect(rumble, block, weapons_reader::gamePad());
}

// --- effect tables ---

enum class ListKind { ELEMENT, LAUNCH, EXPIRE };

// Appends the numbered effects to the table and stops at the first missing or overlong name, so
// numbers must run without gaps: with EffectName1, EffectName2 and EffectName4, two effects are
// read. The caller clears the table first if old effects must go.
void readEffectList(const CBlock* block, WeaponParticles* table, ListKind kind) {
  for (std::int32_t n = 1; n <= MAX_WEAPON_PARTICLES; ++n) {
    char key[64];  // the longest key with any int
    char name[TEMP_TEXT_LENGTH] = {};
    std::snprintf(key, sizeof key, "EffectName%d", n);
    if (!readText(block, key, name, sizeof name)) break;
    Vector3 offset;
    std::snprintf(key, sizeof key, "Offset%d", n);
    if (block->parseVector(key, &offset)) offset *= scale();
    Vector3 orientation(0, 0, 1);
    std::snprintf(key, sizeof key, "OrientationVector%d", n);
    block->parseVector(key, &orientation);
    std::uint32_t duration = 0;
    std::snprintf(key, sizeof key, "EffectDuration%d", n);
    readUnsigned(block, key, &duration);
    std::uint32_t trail = 0;
    // NumTrailPointsInModel is looked up for flying elements alone; launch and expire effects pass
    // 0.
    if (kind == ListKind::ELEMENT) {
      std::snprintf(key, sizeof key, "NumTrailPointsInModel%d", n);
      readUnsigned(block, key, &trail);
    }
    LightEffectProperties light;
    CBlock* sub = nullptr;
    std::snprintf(key, sizeof key, "ParticleLight%d", n);
    if (block->findSubBlock(key, &sub)) readLight(sub, &light);
    WeaponSoundRecord sound;
    bool hasSound = false;
    std::snprintf(key, sizeof key, "SFX%d", n);
    if (block->findSubBlock(key, &sub)) hasSound = readSound(sub, &sound);
    // Taken before addEffect, while the count is still the slot the new effect will get. n cannot
    // stand in for it, since the two may differ after a refused effect.
    const std::int32_t index = table->TotalEffects;
    // A trail of 8 or more points is reported and cut to the buffer by the table: the effect stays.
    if (!table->addEffect(name, offset, orientation, duration, light, hasSound ? &sound : nullptr, trail)) {
      report(withFile(kind == ListKind::ELEMENT  ? "failed to create element particles for weapon %s"
                      : kind == ListKind::LAUNCH ? "failed to create launch particles for weapon %s"
                                                 : "failed to create expire particles for weapon %s"),
             "0");
      // One refused effect does not end the list; the next number is still tried.
      continue;
    }
    if (kind == ListKind::EXPIRE) {
      std::snprintf(key, sizeof key, "UseIdentity%d", n);
      table->setUseIdentity(index, isYes(block, key));
    }
  }
}

void readContactEffects(const CBlock* block, ContactObjectParticleEffects* table) {
  // The position of a name is its ContactSurface value, so the order must match that enum. A new
  // surface needs an entry in both and a higher loop bound below.
  static const char* const SURFACES[] = {"DEFAULT_Particle",    "GROUND_Particle",  "CONCRETE_Particle",
                                         "METAL_EF_Particle",   "METAL_ISC_Particle", "ORGANIC_Particle",
                                         "VADAD_ISC_Particle",  "VADAD_ISC_SHIELD_Particle"};
  for (std::uint32_t surface = 0; surface < 8; ++surface) {
    CBlock* sub = nullptr;
    if (!block->findSubBlock(SURFACES[surface], &sub)) continue;
    char name[TEMP_TEXT_LENGTH] = {};
    if (!readText(sub, "EffectName", name, sizeof name)) {
      report("Error in weapon contact particle effect block", "ret");
      // A block without a usable name is reported and skipped, and the other surfaces are still
      // read.
      continue;
    }
    std::uint32_t duration = 0;
    readUnsigned(sub, "EffectDuration", &duration);
    LightEffectProperties light;
    CBlock* part = nullptr;
    if (sub->findSubBlock("ParticleLight", &part)) readLight(part, &light);
    WeaponSoundRecord sound;
    bool hasSound = false;
    if (sub->findSubBlock("SFX", &part)) hasSound = readSound(part, &sound);
    const std::int32_t index = table->TotalEffects;
    if (!table->addEffect(name, Vector3(), Vector3(0, 0, 1), duration, light, hasSound ? &sound : nullptr, 0)) {
      report(withFile("failed to create contact particles for weapon %s"), "0");
      continue;
    }
    // Slots are filled just for the blocks found, so slot and surface differ: a file with
    // GROUND_Particle and ORGANIC_Particle alone fills slots 0 and 1 of an empty table with
    // surfaces 1 and 5.
    table->surfaceIds[index] = surface;
    std::uint8_t mode = ContactObjectParticleEffects::NORMAL_NONE;
    if (isYes(sub, "UseObjectNormal")) mode = ContactObjectParticleEffects::NORMAL_OBJECT;
    // Tested last, so UseIdentity wins when both keys say YES.
    if (isYes(sub, "UseIdentity")) mode = ContactObjectParticleEffects::NORMAL_IDENTITY;
    table->normalModes[index] = mode;
  }
}

// --- targeting, controllers, expire effect, damage ---

template <typename T>
T* reuseOrMake(ElementTargeting*& current, std::int32_t kind) {
  // The cast at the end is unchecked, so kind must be the value that objects of type T carry.
  // current is a reference to the controller's own pointer, which is how the replacement reaches
  // the controller.
  if (current && current->kind != kind) {
    // Another kind's object would read fields it does not have: replace it.
    delete current;
    current = nullptr;
  }
  if (!current) current = new T;
  return static_cast<T*>(current);
}

// The first block found wins, in the order tested here, and any others are ignored. False, for a
// missing block or range, makes the caller refuse the element's kind block; values read up to then
// stay in the targeting object.
bool readTargeting(const CBlock* block, ElementController* controller) {
  CBlock* sub = nullptr;
  ElementTargeting*& t = controller->targeting;
  if (block->findSubBlock("Targeting_SETDIRECTION", &sub)) {
    auto* s = reuseOrMake<SetDirectionTargeting>(t, ElementTargeting::Targeting_SETDIRECTION);
    if (!s) return false;
    readScaled(sub, "TargetRadius", &s->targetRadius);
    // Following the gun is looked up only without a scatter radius; a file that gives a
    // TargetRadius other than 0 has its FollowGunDirection ignored.
    if (!has(sub, "TargetRadius") || s->targetRadius == 0.0f)
      s->followGunDirection = isYes(sub, "FollowGunDirection");
  } else if (block->findSubBlock("Targeting_GAMEOBJECT", &sub)) {
    auto* g = reuseOrMake<GameObjectTargeting>(t, ElementTargeting::Targeting_GAMEOBJECT);
    if (!g) return false;
    readUnsigned(sub, "TimeToDetect", &g->timeToDetect);
    if (sub->parseInt("NumberOfTargets", &g->numberOfTargets) && g->numberOfTargets > MAX_AIMED_AT_OBJECTS)
      g->numberOfTargets = MAX_AIMED_AT_OBJECTS;
    // A single lock needs exactly one target: TargetOnLOS with NumberOfTargets 2 leaves it off.
    g->singleLock = isYes(sub, "TargetOnLOS") && g->numberOfTargets == 1;
    readScaled(sub, "HitDetectionRadius", &g->hitDetectionRadius);
    readScaled(sub, "MaxTargetSize", &g->maxTargetSize);
    readScaled(sub, "MoveAwayDetectionRadius", &g->moveAwayDetectionRadius);
    g->hitOnMoveAway = isYes(sub, "HitOnMoveAway");
    g->followGunDirection = isYes(sub, "FollowGunDirection");
    // Doubled and not multiplied by the file's scale: 1.5 in the file is kept as 3.
    if (sub->parseFloat("LoseManauveringTargetRadius", &g->loseRadius)) g->loseRadius *= 2.0f;
  } else if (block->findSubBlock("Targeting_HEATSEEKING", &sub)) {
    auto* h = reuseOrMake<HeatSeekingTargeting>(t, ElementTargeting::Targeting_HEATSEEKING);
    if (!h) return false;
    readScaled(sub, "HeatSeekRadius", &h->heatSeekRadius);
    readScaled(sub, "HitDetectionRadius", &h->hitDetectionRadius);
    readScaled(sub, "MoveAwayDetectionRadius", &h->moveAwayDetectionRadius);
    h->hitOnMoveAway = isYes(sub, "HitOnMoveAway");
    if (sub->parseFloat("LoseManauveringTargetRadius", &h->loseRadius)) h->loseRadius *= 2.0f;
  } else {
    return false;
  }
  float range = 0.0f;
  // Both ranges are required. There is no default to fall back on here: without either key the
  // targeting counts as unread.
  if (!sub->parseFloat("MaxRange", &range)) return false;
  t->setMaxRange(range * scale());
  if (!sub->parseFloat("MinRange", &range)) return false;
  t->setMinRange(range * scale());
  readUnsigned(sub, "SwitchOnTimeMin", &t->switchOnTimeMin);
  readUnsigned(sub, "SwitchOnTimeMax", &t->switchOnTimeMax);
  return true;
}

void readRedirect(const CBlock* block, ElementController* c) {
  float value = 0.0f;
  if (!block->parseFloat("RedirectMultiplier", &value)) return;
  if (value == 0.0f) {
    // Steering divides by it.
    report("RedirectMultiplier of 0 ignored", "RedirectMultiplier != 0");
    return;
  }
  c->redirectMultiplier = value;
}

// Moves the targeting of the old controller to the new one, which replaces it.
template <typename T>
T* replaceController(ElementController*& current) {
  auto* made = new T;
  if (!made) return nullptr;
  if (current) {
    made->targeting = current->targeting;
    // Detached before the delete, so that the targeting now belongs to the new controller alone.
    current->targeting = nullptr;
    // Besides the targeting, launchSpeed is all that lives on; speeds, acceleration and the rest
    // start from the new controller's defaults.
    made->launchSpeed = current->launchSpeed;
    delete current;
  }
  current = made;
  return made;
}

// The blocks are tested one after another and not as alternatives. If a file holds several, each
// later kind replaces the one before, so LINEAR together with PARTICLE ends as PARTICLE. The
// answer is false when no block was found or the particle mass is refused.
bool readControllers(const CBlock* block, ElementController*& controller, bool reuse) {
  bool any = false;
  CBlock* sub = nullptr;
  // The typed null pointer carries nothing but the controller type into the lambda. On a re-read a
  // controller of the same kind is kept, and with it the values of keys the file no longer has;
  // otherwise a new one takes its place.
  auto take = [&](auto* typeTag, std::int32_t kind) {
    using T = std::remove_pointer_t<decltype(typeTag)>;
    if (reuse && controller && controller->kind == kind) return static_cast<T*>(controller);
    return replaceController<T>(controller);
  };
  if (block->findSubBlock("Controller_INSTANT", &sub)) {
    any = take(static_cast<InstantController*>(nullptr), ElementController::Controller_INSTANT) != nullptr;
  }
  if (block->findSubBlock("Controller_LINEAR", &sub)) {
    auto* c = take(static_cast<LinearController*>(nullptr), ElementController::Controller_LINEAR);
    if (c) {
      any = true;
      readScaled(sub, "InitSpeed", &c->initSpeed);
      readScaled(sub, "Acceleration", &c->acceleration);
      readScaled(sub, "MaxSpeed", &c->maxSpeed);
      readRedirect(sub, c);
    }
  }
  if (block->findSubBlock("Controller_TERRAIN", &sub)) {
    auto* c = take(static_cast<TerrainController*>(nullptr), ElementController::Controller_TERRAIN);
    if (c) {
      any = true;
      readScaled(sub, "InitSpeed", &c->initSpeed);
      readScaled(sub, "Acceleration", &c->acceleration);
      readScaled(sub, "MaxSpeed", &c->maxSpeed);
      readScaled(sub, "GroundHeight", &c->groundHeight);
      readScaled(sub, "ForwardCheckDistance", &c->forwardCheckDistance);
      sub->parseFloat("MaxAngleOfDecent", &c->maxAngleOfDecent);
      if (has(sub, "RedirectMultiplier")) readRedirect(sub, c);
    }
  }
  if (block->findSubBlock("Controller_PARTICLE", &sub)) {
    auto* c = take(static_cast<weapons::ParticleController*>(nullptr), ElementController::Controller_PARTICLE);
    if (c) {
      any = true;
      // Set again on every read, so GravityForce further down is an override and an earlier
      // override does not linger.
      c->gravityForce = getGlobalGravity();
      if (sub->parseFloat("InitVelocity", &c->initSpeed)) {
        c->initSpeed *= scale();
        // These keys form a chain: without InitVelocity, Mass, Friction and CoeffRestitution all
        // present, the redirect, deflection and gravity keys are not looked at.
        if (sub->parseFloat("Mass", &c->mass) && sub->parseFloat("Friction", &c->friction) &&
            sub->parseFloat("CoeffRestitution", &c->coeffRestitution)) {
          readRedirect(sub, c);
          c->forceDeflectionsToXYPlane = isYes(sub, "ForceDeflectionsToXYPlane");
          c->applyGravity = isYes(sub, "ApplyGravity");
          sub->parseVector("GravityForce", &c->gravityForce);
        }
      }
      if (c->mass <= 0.0f) {
        // The physics particle divides by its mass.
        report(withFile("Controller_PARTICLE needs a Mass above 0 in weapon %s"), "Mass > 0");
        return false;
      }
    }
  }
  return any;
}

// MaxDamageValue is the one required key; the others keep their earlier values when missing.
bool readDamage(const CBlock* block, DamageRecord* damage) {
  CBlock* sub = nullptr;
  if (!block->findSubBlock("Damage", &sub)) return false;
  if (!sub->parseFloat("MaxDamageValue", &damage->MaxDamageValue)) return false;
  sub->parseFloat("Incendiary", &damage->Incendiary);
  sub->parseFloat("ImpactDamage", &damage->ImpactDamage);
  sub->parseFloat("Force", &damage->Force);
  sub->parseFloat("PlasmaEnergy", &damage->PlasmaEnergy);
  return true;
}

// A total over `duration` ms becomes a value per logic step, counted per 40 ms of contact.
void perStep(float* value, std::uint32_t durationMs) {
  // A value of 10 over 400 ms gives n = 10 and a total of 100. With a 20 ms step there are 20
  // steps, so the value becomes 5 per step and the total stays the same.
  const auto n = static_cast<std::int32_t>(static_cast<float>(durationMs) * 0.025f);
  // Returns with the value unchanged for a duration under 40 ms, where n is 0, and for a zero or
  // negative value. Written as a negated comparison, it also stops NaN.
  if (!(static_cast<float>(n) * *value > 0.0f)) return;
  const std::uint32_t step = getProjData()->getFrameTime();
  // Whole-number division: 50 ms at a 100 ms step gives 0, which is caught below before it could
  // become a divisor. A step of 0 ends there too.
  const std::uint32_t steps = step ? durationMs / step : 0;
  if (steps == 0) {
    report(withFile("Damage time shorter than one logic step in weapon %s: kept whole"), "steps > 0");
    return;
  }
  *value = static_cast<float>(n) * *value / static_cast<float>(steps);
}

// Having no Appearance block is a success, since an element may do without a model. A block that
// lacks Model or Anim is a failure, while MaterialID is optional and is passed as an empty text
// when missing.
bool readAppearance(const CBlock* block, WeaponElementDef* e) {
  CBlock* sub = nullptr;
  if (!block->findSubBlock("Appearance", &sub)) return true;
  char model[256] = {}, anim[256] = {}, material[256] = {};
  if (!readText(sub, "Model", model, sizeof model) || !readText(sub, "Anim", anim, sizeof anim)) return false;
  readText(sub, "MaterialID", material, sizeof material);
  AppearanceRecord record;
  // The record points into this function's buffers, so its pointers are good only during the call
  // to setAppearance.
  record.modelName = model;
  record.animationName = anim;
  record.MaterialID = material;
  return e->setAppearance(record);
}

void readExpiry(const CBlock* block, WeaponElementDef* e) {
  readUnsigned(block, "ExpireOnTimeMin", &e->ExpireOnTimeMin);
  readUnsigned(block, "ExpireOnTimeMax", &e->ExpireOnTimeMax);
  readScaled(block, "ExpireOnDistanceMin", &e->ExpireOnDistanceMin);
  readScaled(block, "ExpireOnDistanceMax", &e->ExpireOnDistanceMax);
}

// BurstDuration, a targeting block with both ranges and a Damage block with MaxDamageValue are
// required. A false answer does not undo the fields already written.
bool readInstant(const CBlock* block, Element_INSTANT* e, bool reuse) {
  readExpiry(block, e);
  std::int32_t value = 0;
  if (!block->parseInt("BurstDuration", &value)) return false;
  e->BurstDuration = static_cast<std::uint32_t>(value);
  readUnsigned(block, "BeginFadeOutDuration", &e->FadeOutDuration);
  block->parseInt("ColourR", &e->ColourR);
  block->parseInt("ColourG", &e->ColourG);
  block->parseInt("ColourB", &e->ColourB);
  e->CollisionRadius = 0.0f;
  block->parseFloat("CollisionRadius", &e->CollisionRadius);
  e->CollisionRadius *= scale();
  // The radius alone picks the shape: 0, which is also what a missing key gives, makes a ray, and
  // any other value a cylinder.
  e->collisionPrimitive = e->CollisionRadius == 0.0f ? WeaponElementDef::PRIMITIVE_RAY : WeaponElementDef::PRIMITIVE_CYLINDER;
  readUnsigned(block, "CollisionDuration", &e->CollisionDuration);
  block->parseFloat("CollisionLength", &e->CollisionLength);
  e->CollisionLength *= scale();
  if (block->parseInt("StopCollisionAtGround", &value)) e->StopCollisionAtGround = value > 0;
  if (block->parseInt("StopCollisionAtObject", &value)) e->StopCollisionAtObject = value > 0;
  if (reuse && !e->controller) assertFailed("Instant->Controller", __FILE__, __LINE__);
  // Also covers the case reported above: a re-read element without a controller gets a new one, so
  // readTargeting has somewhere to store its result.
  if (!e->controller || e->controller->kind != ElementController::Controller_INSTANT) {
    if (!replaceController<InstantController>(e->controller)) return false;
  }
  if (!readTargeting(block, e->controller)) return false;
  if (!readDamage(block, &e->damage)) return false;
  // Needs both the damage and CollisionDuration, so it comes after the two reads: the impact
  // damage is spread over the time the element collides.
  perStep(&e->damage.ImpactDamage, e->CollisionDuration);
  return readAppearance(block, e);
}

bool readOnExpire(const CBlock* block, Element_PROJECTILE* e) {
  CBlock* sub = nullptr;
  if (!block->findSubBlock("OnExpire", &sub)) {
    // Expiry asks the expire effect for its explosion data: a plain one with the defaults.
    assertFailedMsg(withFile("Projectile without OnExpire block in weapon %s: plain expiry").c_str(),
                    "WEG->ExpireEffect", __FILE__, __LINE__);
    if (!e->expireEffect) e->expireEffect = new ExpireEffect;
    return e->expireEffect != nullptr;
  }
  CBlock* explode = nullptr;
  const bool explodes = sub->findSubBlock("Explode", &explode);
  // A dynamic_cast of null gives null, so an element without an expire effect counts as not
  // exploding.
  const bool isExplosion = dynamic_cast<ExplodeExpireEffect*>(e->expireEffect) != nullptr;
  // The kind of effect must follow the file in both directions, because the static_cast below
  // relies on explodes and the object's type agreeing.
  if (e->expireEffect && explodes != isExplosion) {
    delete e->expireEffect;
    e->expireEffect = nullptr;
  }
  if (!e->expireEffect) e->expireEffect = explodes ? static_cast<ExpireEffect*>(new ExplodeExpireEffect) : new ExpireEffect;
  ExpireEffect* x = e->expireEffect;
  if (!x) return false;
  if (explodes) {
    auto* boom = static_cast<ExplodeExpireEffect*>(x);
    // TimeToMaxRadius is read only after a MaxRadius, and the team safety key only after both.
    if (explode->parseFloat("MaxRadius", &boom->maxRadius)) {
      boom->maxRadius *= scale();
      std::int32_t t = 0;
      if (explode->parseInt("TimeToMaxRadius", &t)) {
        boom->timeToMaxRadius = static_cast<std::uint32_t>(t);
        // The spelling of the key is what is looked up, so it has to stay the same as in the
        // weapons files.
        boom->ensureTeamSafety = isYes(explode, "EnsureTeamSafty");
      }
    }
  }
  x->useDynamicParticleData = isYes(sub, "UseDynamicParticleData");
  sub->parseInt("NumEffectsPerSide", &x->numEffectsPerSide);
  // Read through isNo, HaltOnExpire and ExpireOnGroundContact are on without their keys; the flags
  // read through isYes are off.
  x->haltOnExpire = !isNo(sub, "HaltOnExpire");
  x->expireOnContact = isYes(sub, "ExpireOnContact");
  x->expireHurtsSelf = isYes(sub, "ExpireHurtsSelf");
  x->expireOnGroundContact = !isNo(sub, "ExpireOnGroundContact");
  CBlock* part = nullptr;
  if (sub->findSubBlock("ExpireRumble", &part)) {
    readRumble(part, &x->rumble);
    x->hasRumble = true;
  }
  if (sub->findSubBlock("ExpireParticleEffects", &part)) {
    // readEffectList appends, so old effects must go first. Without the block the effects of an
    // earlier read stay.
    x->effects.clear();
    readEffectList(part, &x->effects, ListKind::EXPIRE);
  }
  if (x->useDynamicParticleData) {
    const DynamicParticleData& box = weapons_reader::dynamicParticleData();
    x->setupDynamicBox(box.boxCentre, box.boxSize, box.modelName);
  }
  return true;
}

// The order of the steps carries meaning: the expire effect is read first because the damage step
// near the end asks it for timeToMaxRadius, and the controllers come before the targeting they
// own. False at any step refuses the block but leaves what was already written.
bool readProjectile(const CBlock* block, Element_PROJECTILE* e, bool reuse) {
  readExpiry(block, e);
  e->FadeOutModel = isYes(block, "FadeOutModel");
  readUnsigned(block, "BeginFadeOut", &e->BeginFadeOut);
  readUnsigned(block, "FadeOutDuration", &e->FadeOutDuration);
  if (!readOnExpire(block, e)) return false;
  char primitive[32] = {};
  // An overlong word is reported and primitive stays empty, which selects the sphere below.
  if (block->parseStringGetSize("CollisionPrimitive") >= 30) {
    assertFailed("ParamBlock->parseStringGetSize( \"CollisionPrimitive\") < 30", __FILE__, __LINE__);
  } else {
    block->parseString("CollisionPrimitive", primitive, sizeof primitive);
  }
  e->CollisionRadius = 0.0f;
  block->parseFloat("CollisionRadius", &e->CollisionRadius);
  e->CollisionRadius *= scale();
  e->collisionPrimitive = WeaponElementDef::PRIMITIVE_SPHERE;
  // Both words mean no more than "not a sphere"; the radius decides between them. CYLINDER with
  // radius 0 becomes a ray, and RAY with radius 0.5 becomes a cylinder.
  if (std::strcmp(primitive, "RAY") == 0 || std::strcmp(primitive, "CYLINDER") == 0)
    e->collisionPrimitive = e->CollisionRadius == 0.0f ? WeaponElementDef::PRIMITIVE_RAY : WeaponElementDef::PRIMITIVE_CYLINDER;
  // Reset before parsing, so a re-read without the key gives 0 instead of scaling the old length a
  // second time. The cylinder offset is handled the same way.
  e->CollisionMinLength = 0.0f;
  block->parseFloat("CollisionMinLength", &e->CollisionMinLength);
  e->CollisionMinLength *= scale();
  e->CollisionCylinderOffset = Vector3();
  block->parseVector("CollisionCylinderOffset", &e->CollisionCylinderOffset);
  e->CollisionCylinderOffset *= scale();
  if (!readAppearance(block, e)) return false;
  if (reuse && !e->controller) assertFailed("WEG->Controller", __FILE__, __LINE__);
  if (!readControllers(block, e->controller, reuse)) return false;
  if (!readTargeting(block, e->controller)) return false;
  if (!readDamage(block, &e->damage)) return false;
  // An explosion deals its damage while it grows, so the maximum is spread over timeToMaxRadius;
  // with a plain expire effect the value stays whole.
  if (auto* boom = dynamic_cast<ExplodeExpireEffect*>(e->expireEffect))
    perStep(&e->damage.MaxDamageValue, boom->timeToMaxRadius);
  // Must be set before readFiring runs, because createShotRecords looks at it to decide whether
  // each shot gets a model.
  e->VisibleBeforeLaunch = isYes(block, "VisibleBeforeLaunch");
  CBlock* sfx = nullptr;
  WeaponSoundRecord sound;
  if (block->findSubBlock("SFX", &sfx) && readSound(sfx, &sound)) {
    // The old sound is given up only once a new record has been read, so a missing or nameless
    // block leaves it in place.
    e->flightSound.release();
    e->flightSound.load(sound);
  }
  return true;
}

// Works through two blocks: the index block maps ShotN to an entry number, and the table block
// holds the numbered vectors. A shot without its own index takes the last number seen: with Shot1
// = 2 and no Shot2, shots 1 and 2 both use entry 2. Shots before the first index get no entry.
void readShotTable(const CBlock* block, WeaponElementDef* e, const char* indexName, const char* tableName,
                   const char* vectorPrefix, bool directions) {
  CBlock* index = nullptr;
  CBlock* table = nullptr;
  if (!block->findSubBlock(indexName, &index) || !block->findSubBlock(tableName, &table)) return;
  std::int32_t k = 0;
  bool haveK = false;
  for (std::int32_t i = 1; i <= e->NumberElementsPerShot && i <= MAX_ELEMENT_PROJECTILES; ++i) {
    ShotRecord* shot = e->shots[i - 1];
    char key[32];
    std::snprintf(key, sizeof key, "Shot%d", i);
    std::int32_t value = 0;
    if (index->parseInt(key, &value)) {
      k = value;
      haveK = true;
    }
    // Skipped only after the index was read, so a missing record does not break the number carried
    // to the next shot.
    if (!shot) continue;
    if (haveK) {
      Vector3 v;
      std::snprintf(key, sizeof key, "%s%d", vectorPrefix, k);
      if (table->parseVector(key, &v)) {
        if (directions) {
          shot->direction = v.normalise();
          // Makes launchShot use this direction, turned with the aim, in place of the line to the
          // target.
          shot->directionGiven = 1;
        } else {
          shot->offset = v;
        }
      }
    }
    if (!directions) shot->offset *= scale();
  }
}

// A file may hold both blocks, and then both flags are set. With neither block the trigger is left
// as it was.
void readTriggers(const CBlock* block, ElementTrigger* trigger) {
  CBlock* press = nullptr;
  CBlock* release = nullptr;
  const bool hasPress = block->findSubBlock("TriggerType_PRESS", &press);
  const bool hasRelease = block->findSubBlock("TriggerType_RELEASE", &release);
  if (hasPress) {
    trigger->pressTrigger = 1;
    trigger->releaseTrigger = 0;
    char text[TEMP_TEXT_LENGTH] = {};
    if (!readText(press, "AutoRepeat", text, sizeof text)) {
      trigger->AutoRepeat = 0;
    } else if (std::strcmp(text, "YES") == 0) {
      trigger->AutoRepeat = 1;
      readUnsigned(press, "RepeatDelay", &trigger->RepeatDelay);
    }
  }
  if (hasRelease) {
    // Press is cleared only when the file has no press block, so that the two can work together.
    if (!hasPress) trigger->pressTrigger = 0;
    trigger->releaseTrigger = 1;
    // Overrides a YES from the press block: a trigger that acts on release does not repeat.
    trigger->AutoRepeat = 0;
    readUnsigned(release, "MinLockOnChargeTime", &trigger->MinLockOnChargeTime);
    readUnsigned(release, "MaxLockOnChargeTime", &trigger->MaxLockOnChargeTime);
    release->parseFloat("MinChargeDamageMultiplier", &trigger->MinChargeDamageMultiplier);
    release->parseFloat("MaxChargeDamageMultiplier", &trigger->MaxChargeDamageMultiplier);
  }
}

void readSoundBlock(const CBlock* block, const char* name, WeaponSoundHolder* holder) {
  CBlock* sub = nullptr;
  WeaponSoundRecord sound;
  if (!block->findSubBlock(name, &sub) || !readSound(sub, &sound)) return;
  holder->release();
  holder->load(sound);
}

// The firing keys and everything after them; a missing stop key ends the reading and keeps
// the element. False only when the shot records cannot all be made: an element with part of
// its burst would fire once and jam.
bool readFiring(const CBlock* block, WeaponElementDef* e, bool reuse) {
  // The isNo test below can only switch this off, so it has to start from true on every read.
  e->AICheckLineOfSight = true;
  e->ShowOnRadar = 0;  // a re-read without the key hides the elements again
  // The keys read with readStop act as gates: if Accuracy is missing, for example, nothing from
  // there on is read. A new element that stops before createShotRecords has no shot records, so
  // canFire answers false for it.
  if (!readStop(block, "RecoilTime", &e->RecoilTime)) return true;
  if (!readStop(block, "ReloadTime", &e->ReloadTime)) return true;
  if (!readStop(block, "TotalMagazines", &e->TotalMagazines)) return true;
  e->spareMagazines = e->TotalMagazines;
  if (!readStop(block, "ShotsPerMagazine", &e->ShotsPerMagazine)) return true;
  if (!readStop(block, "Accuracy", &e->Accuracy)) return true;
  if (!readStop(block, "FireDelay", &e->FireDelay)) return true;
  if (!readStop(block, "NumberElementsPerShot", &e->NumberElementsPerShot)) return true;
  block->parseFloat("ShotDisplayModifier", &e->ShotDisplayModifier);
  block->parseInt("RecoilAnimType", &e->RecoilAnimType);
  block->parseInt("AirTargetsPreferred", &e->AirTargetsPreferred);
  block->parseInt("AnyTargetsOK", &e->AnyTargetsOK);
  block->parseInt("CanHurtTeam", &e->CanHurtTeam);
  block->parseInt("GSOContactWeapon", &e->GSOContactWeapon);
  if (!block->parseInt("ElementResourceCost", &e->ElementResourceCost) && reuse) e->ElementResourceCost = 0;
  std::int32_t value = 0;
  if (block->parseInt("ApplyRandomSpin", &value)) e->ApplyRandomSpin = value != 0;
  if (!readStop(block, "DelayIntervalStart", &e->DelayIntervalStart)) return true;
  if (!readStop(block, "DelayIntervalEnd", &e->DelayIntervalEnd)) return true;
  e->UsePrediction = isYes(block, "UsePrediction");
  e->UsePredictionSlowPath = isYes(block, "UsePredictionSlowPath");
  block->parseFloat("VadadDamageModifier", &e->VadadDamageModifier);
  if (isNo(block, "AICheckLineOfSight")) e->AICheckLineOfSight = false;
  block->parseInt("ShowOnRadar", &e->ShowOnRadar);

  // Has to follow FireDelay, NumberElementsPerShot and both interval keys, since the delays are
  // worked out from them here. It clears reused records too, so the offset and direction tables
  // must come later.
  if (!e->createShotRecords()) {
    report(withFile("Failed to create the shot records of an element: element refused in weapon %s"), "0");
    return false;
  }
  CBlock* sub = nullptr;
  if (block->findSubBlock("ElementParticleEffects", &sub)) readEffectList(sub, &e->elementParticles, ListKind::ELEMENT);
  if (block->findSubBlock("LaunchParticleEffects", &sub)) readEffectList(sub, &e->launchParticles, ListKind::LAUNCH);
  if (block->findSubBlock("ContactObjectParticleEffects", &sub)) readContactEffects(sub, &e->contactParticles);
  readShotTable(block, e, "ElementShotOffsets", "Offset", "Offset", false);
  readShotTable(block, e, "ElementShotDirections", "Direction", "Direction", true);
  // Min is looked up only when Max was found; a Min on its own is ignored.
  if (block->findSubBlock("ModelRotation", &sub) && sub->parseVector("Max", &e->ModelRotationMax))
    sub->parseVector("Min", &e->ModelRotationMin);
  // Loads the first magazine out of the stock set above: TotalMagazines 4 leaves 3 spare and a
  // full magazine, which is what isAmmoFull expects. With TotalMagazines 0 it answers false and
  // loads nothing.
  e->reload(false);
  block->parseVector("OffsetOrientationMultiplier", &e->OffsetOrientationMultiplier);
  readTriggers(block, &e->trigger);
  readSoundBlock(block, "ChargingSFX", &e->chargingSound);
  readSoundBlock(block, "FullyChargedSFX", &e->fullyChargedSound);
  readSoundBlock(block, "LockedOnSFX", &e->lockedOnSound);
  if (block->findSubBlock("LaunchRumble", &sub)) {
    readRumble(sub, &e->LaunchRumble);
    e->hasLaunchRumble = true;
  }
  return true;
}

}  // namespace

// A true answer puts the element in the slot. A block with no known kind leaves the slot alone. If
// the kind block fails, a new element is released, while a re-read one stays in the slot with
// whatever was already changed.
bool weapons_reader::readElement(CBlock* block, WeaponElementDef** slot, bool reuse) {
  CBlock* kindBlock = nullptr;
  std::int32_t kind = -1;
  if (block->findSubBlock("Element_INSTANT", &kindBlock)) {
    kind = WeaponElementDef::Element_INSTANT;
  } else if (block->findSubBlock("Element_PROJECTILE", &kindBlock)) {
    kind = WeaponElementDef::Element_PROJECTILE;
  } else if (block->findSubBlock("Element_DROPPING", &kindBlock)) {
    // No element kind exists to receive its keys.
    report(withFile("Element_DROPPING is not an element kind: element refused in weapon %s"), "0");
    return false;
  } else {
    return false;
  }
  // Without reuse the slot's old content is neither read nor released, so the caller must not pass
  // a slot that still owns an element.
  WeaponElementDef* e = reuse ? *slot : nullptr;
  bool made = false;
  if (e && e->kind != kind) {
    // A re-read naming another kind: the element is rebuilt.
    e->release();
    e = nullptr;
    *slot = nullptr;
  }
  if (e) {
    // The effect readers append, so without this a re-read would add the same effects a second
    // time.
    e->elementParticles.clear();
    e->launchParticles.clear();
    e->contactParticles.clear();
  } else {
    e = kind == WeaponElementDef::Element_INSTANT ? static_cast<WeaponElementDef*>(new Element_INSTANT)
                                                  : static_cast<WeaponElementDef*>(new Element_PROJECTILE);
    if (!e) assertFailed("*weaponelement", __FILE__, __LINE__);
    if (!e) return false;
    // After a change of kind, reuse is still true although the object is new; the readers
    // therefore get reuse && !made and treat it as a first read.
    made = true;
  }
  e->kind = kind;
  const bool kindRead = kind == WeaponElementDef::Element_INSTANT
                            ? readInstant(kindBlock, static_cast<Element_INSTANT*>(e), reuse && !made)
                            : readProjectile(kindBlock, static_cast<Element_PROJECTILE*>(e), reuse && !made);
  if (!kindRead) {
    // A failed block takes no slot; a new object goes back to its pool.
    if (made) e->release();
    return false;
  }
  // Set on every read, so a re-read element also takes over the reader's current callback and
  // value.
  e->expiryCallback = weapons_reader::expiryCallback();
  e->expiryCallbackValue = weapons_reader::expiryCallbackValue();
  if (!readFiring(block, e, reuse && !made)) {
    // Refused like a failed kind block; a re-read element goes too, its burst being broken.
    e->release();
    *slot = nullptr;
    return false;
  }
  *slot = e;
  return true;
}
