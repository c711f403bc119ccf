// The corpus of small weapons files (tests/weapons/corpus, one feature each) read into weapons,
// dumped as flat JSON and compared by weapons_file_reader.py, a reader written apart from the
// C++ one from the file format's key tables.
#include "WeaponFixture.h"

#include "GameObjects/BlockFileResourceManager.h"
#include "support/TestResourceManager.h"
#include "support/RecordingEffect.h"
#include "support/ScratchDir.h"
#include "weapons/ElementTargeting.h"
#include "weapons/ExpireEffect.h"
#include "weapons/WeaponsCreator.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace weapon_test::weapons_file_reader_test {
namespace {

// Flat names to JSON values, the shape the Python reader prints.
class Dump {
 public:
  // Numbers of all types pass through double. Nine significant digits are enough to carry a float
  // through text and back unchanged.
  void number(const std::string& key, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    fields_[key] = text;
  }
  // The value is put between quotes as it stands, without escaping, so a quote or backslash in it
  // would break the JSON.
  void text(const std::string& key, const std::string& value) { fields_[key] = "\"" + value + "\""; }
  // A vector is written as a list of three entries with its count, so it takes the same flat form
  // as the lists of effects and shots.
  void vector(const std::string& key, const Vector3& v) {
    number(key + ".count", 3);
    number(key + ".0", v.x);
    number(key + ".1", v.y);
    number(key + ".2", v.z);
  }
  void sound(const std::string& key, const WeaponSoundHolder& s) {
    number(key + ".loop", s.loop);
    number(key + ".volume", s.volume);
    number(key + ".minDistance", s.minDistance);
  }
  // Writes the count and then one group of keys for each effect, numbered by its place in the
  // table. An effect without a light gets the default light's values, so the same keys exist
  // whether it has one or not.
  void effects(const std::string& key, const WeaponParticles& table) {
    number(key + ".count", table.TotalEffects);
    for (std::int32_t i = 0; i < table.TotalEffects; ++i) {
      const std::string k = key + "." + std::to_string(i);
      const WeaponParticleEffect* e = table.effects[i];
      number(k + ".trail", e->trailPoints);
      vector(k + ".offset", e->offset);
      number(k + ".duration", e->duration);
      LightEffectProperties light;
      // getLight answers false for an effect without a light; the reset makes sure that defaults
      // are written and nothing left over from the call.
      if (!table.getLight(i, &light)) light = LightEffectProperties{};
      number(k + ".light.effects", light.effects);
      number(k + ".light.type", static_cast<int>(light.type));
      number(k + ".light.range", light.range);
      sound(k + ".sound", e->sound);
    }
  }
  std::string json() const {
    std::ostringstream out;
    out << "{";
    // The separator starts empty and becomes a comma after the first field, so there is no comma
    // before the first or after the last, and an empty dump is still a valid object.
    const char* comma = "";
    for (const auto& [key, value] : fields_) {
      out << comma << "\n \"" << key << "\": " << value;
      comma = ",";
    }
    out << "\n}\n";
    return out.str();
  }

 private:
  // Sorted by key, so equal weapons give equal text. Writing a key again replaces its value.
  std::map<std::string, std::string> fields_;
};

// Writes one element under the prefix k. The element's kind decides which derived type it is cast
// to, and anything other than Element_INSTANT is read as a projectile, so a further kind would
// need its own branch here first.
void dumpElement(Dump& d, const std::string& k, WeaponElementDef* e) {
  d.number(k + ".kind", e->kind);
  d.number(k + ".primitive", e->collisionPrimitive);
  if (e->kind == WeaponElementDef::Element_INSTANT) {
    auto* instant = static_cast<Element_INSTANT*>(e);
    d.number(k + ".CollisionRadius", instant->CollisionRadius);
    d.number(k + ".StopCollisionAtGround", instant->StopCollisionAtGround);
    d.number(k + ".StopCollisionAtObject", instant->StopCollisionAtObject);
  } else {
    d.number(k + ".CollisionRadius", static_cast<Element_PROJECTILE*>(e)->CollisionRadius);
    // The cast gives null both for a plain expire effect and for no effect at all. Either way
    // explodes is 0 and maxRadius is left out; expireEffects below checks the pointer for itself.
    auto* boom = dynamic_cast<ExplodeExpireEffect*>(e->expireEffect);
    d.number(k + ".explodes", boom != nullptr);
    if (boom) d.number(k + ".maxRadius", boom->getMaxRadius());
    d.number(k + ".expireEffects", e->expireEffect ? e->expireEffect->effects.TotalEffects : 0);
  }
  d.number(k + ".controller.kind", e->controller->kind);
  d.number(k + ".controller.initSpeed", e->controller->initSpeed);
  d.number(k + ".controller.redirect", e->controller->redirectMultiplier);
  ElementTargeting* t = e->getTargeting();
  d.number(k + ".targeting.kind", t->kind);
  d.number(k + ".targeting.loseRadius", t->loseRadius);
  d.number(k + ".targeting.maxTargetSize", t->maxTargetSize);
  d.number(k + ".targeting.maxRange", t->getMaxRange());
  d.number(k + ".targeting.minRange", t->getMinRange());
  d.number(k + ".targeting.switchOnTimeMin", t->switchOnTimeMin);
  // Kinds of targeting that do not derive from GameObjectTargeting have no such values, and the
  // two keys are then left out of the dump altogether.
  if (auto* g = dynamic_cast<GameObjectTargeting*>(t)) {
    d.number(k + ".targeting.numberOfTargets", g->numberOfTargets);
    d.number(k + ".targeting.singleLock", g->singleLock);
  }
  d.number(k + ".damage.max", e->damage.MaxDamageValue);
  d.number(k + ".damage.impact", e->damage.ImpactDamage);
  const std::string f = k + ".fields.";
  d.number(f + "RecoilTime", e->RecoilTime);
  d.number(f + "ReloadTime", e->ReloadTime);
  d.number(f + "TotalMagazines", e->TotalMagazines);
  d.number(f + "ShotsPerMagazine", e->ShotsPerMagazine);
  d.number(f + "Accuracy", e->Accuracy);
  d.number(f + "FireDelay", e->FireDelay);
  d.number(f + "NumberElementsPerShot", e->NumberElementsPerShot);
  d.number(f + "DelayIntervalStart", e->DelayIntervalStart);
  d.number(f + "DelayIntervalEnd", e->DelayIntervalEnd);
  d.number(f + "ElementResourceCost", e->ElementResourceCost);
  d.number(f + "AnyTargetsOK", e->AnyTargetsOK);
  d.number(f + "UsePrediction", e->UsePrediction);
  d.number(f + "VadadDamageModifier", e->VadadDamageModifier);
  d.number(f + "AICheckLineOfSight", e->AICheckLineOfSight);
  d.number(f + "ShowOnRadar", e->ShowOnRadar);
  d.effects(k + ".elementEffects", e->elementParticles);
  d.effects(k + ".launchEffects", e->launchParticles);
  const ContactObjectParticleEffects& contact = e->contactParticles;
  d.number(k + ".contact.count", contact.TotalEffects);
  // The surface id, the normal mode and the effect of one contact entry share an index across
  // three arrays.
  for (std::int32_t i = 0; i < contact.TotalEffects; ++i) {
    const std::string c = k + ".contact." + std::to_string(i);
    d.number(c + ".surface", contact.surfaceIds[i]);
    d.number(c + ".mode", contact.normalModes[i]);
    d.sound(c + ".sound", contact.effects[i]->sound);
  }
  // Empty slots are skipped and the records numbered without gaps, so shots.1 is the second record
  // found, not necessarily slot 1. The count is the number of records, which can differ from
  // NumberElementsPerShot.
  std::int32_t shots = 0;
  for (ShotRecord* shot : e->shots) {
    if (shot) d.vector(k + ".shots." + std::to_string(shots++), shot->offset);
  }
  d.number(k + ".shots.count", shots);
  d.number(k + ".trigger.press", e->trigger.pressTrigger);
  d.number(k + ".trigger.release", e->trigger.releaseTrigger);
  d.number(k + ".trigger.autoRepeat", e->trigger.AutoRepeat);
  d.number(k + ".trigger.repeatDelay", e->trigger.RepeatDelay);
  d.sound(k + ".chargingSound", e->chargingSound);
}

// Turns a weapon into the JSON that is compared. The player argument is null for an AI weapon, and
// the keys for auto-aim and the cursor are then missing; for a player weapon both arguments point
// to the same object.
std::string dumpWeapon(Weapon* w, WeaponDesc* player) {
  Dump d;
  // A weapon without a name gets a key of its own, which keeps a missing name apart from a name
  // that was read.
  if (w->name[0]) {
    d.text("name", w->name);
  } else {
    d.number("name.absent", 1);
  }
  if (player) {
    const TAutoAim& a = player->autoAim;
    d.number("autoAim.moveOntoTargetDelay", a.moveOntoTargetDelay);
    d.number("autoAim.moveOffTargetDelay", a.moveOffTargetDelay);
    d.number("autoAim.horizontalThreshold", a.horizontalThreshold);
    d.number("autoAim.verticalThreshold", a.verticalThreshold);
    d.number("autoAim.minDistance", a.minDistance);
    d.number("autoAim.maxDistance", a.maxDistance);
    d.number("autoAim.pitchSpeed", a.pitchSpeed);
    d.number("autoAim.doLOS", a.doLOS);
    d.number("drawLockOnCursor", player->drawLockOnCursor);
    d.number("wideCursorMode", player->wideCursorMode);
    d.number("showInfiniteAmmo", player->showInfiniteAmmo);
    d.number("maxTargetHeight", player->maxTargetHeight);
  }
  // Elements fill their slots from zero without gaps, so the count is enough to reach them all and
  // no slot below it is null.
  const std::int32_t count = w->getNumElements();
  d.number("elements.count", count);
  for (std::int32_t i = 0; i < count; ++i) dumpElement(d, "elements." + std::to_string(i), w->elements[i]);
  return d.json();
}

class WeaponsFileReaderTest : public WeaponTest {
 protected:
  // Weapons files are themselves loaded as block-file resources, so that manager has to be
  // registered before a weapon can be made. The effect manager knows no names beforehand and
  // learns whatever effect a corpus file mentions.
  void SetUp() override {
    WeaponTest::SetUp();
    ASSERT_TRUE(objects->registerResourceManager(new CBlockFileResourceManager));
    auto* effects = new CTestResourceManager(0x05000000, 64, true);
    effects->setRuntimeFactory(testing_support::RecordingEffect::factory);
    ASSERT_TRUE(objects->registerResourceManager(effects));
  }
  testing_support::ScratchDir scratch;
};

TEST_F(WeaponsFileReaderTest, TheCorpusReadsAsTheIndependentReaderExpects) {
#ifndef QUARNEL_WEAPONS_FILE_READER
  GTEST_SKIP() << "no python3 for the independent weapons-file reader";
#else
  // Scale and step go to both readers: the C++ side takes them as the creation scale and the frame
  // time, the Python side as arguments. The player flag chooses the kind of weapon and the extra
  // header keys in the dump.
  struct Case {
    const char* file;
    std::uint32_t scale, step;
    bool player;
  };
  const Case cases[] = {
      {"slots.txt", 1, 33, false},       {"name30.txt", 1, 33, false},    {"name31.txt", 1, 33, false},
      {"stops_early.txt", 1, 33, false}, {"stops_late.txt", 1, 33, false}, {"effects.txt", 2, 33, false},
      {"contact.txt", 1, 33, false},     {"kinds.txt", 2, 33, false},      {"targets.txt", 1, 33, false},
      {"damage.txt", 1, 33, false},      {"shots.txt", 3, 33, false},      {"player.txt", 2, 33, true},
      {"player_height.txt", 2, 33, true}, {"empty_list.txt", 1, 33, false}, {"malformed.txt", 1, 33, false},
  };
  // The free counts are compared after the whole corpus, so a record lost by any of the files,
  // refused blocks included, makes the last two checks fail.
  const std::uint32_t weaponSlots = WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree();
  const std::uint32_t elementSlots = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing_support::AssertCapture asserts;  // the corpus holds refused blocks on purpose
    // Must be set before the weapon is made, because damage is spread over frame steps while the
    // file is read.
    getProjData()->setFrameTime(c.step);
    const std::string path = std::string(QUARNEL_WEAPONS_CORPUS) + "/" + c.file;
    std::string json;
    if (c.player) {
      WeaponDesc* w = createWeapon(path.c_str(), c.scale, 0, 0);
      ASSERT_NE(w, nullptr);
      json = dumpWeapon(w, w);
      // The weapon stands in memory from the weapon pool, so it is torn down in two steps: the
      // destructor first, which gives up the elements, then the memory itself.
      w->~WeaponDesc();
      freeWeaponDesc(w);
    } else {
      Weapon* w = createAIWeapon(path.c_str(), c.scale, 0);
      ASSERT_NE(w, nullptr);
      json = dumpWeapon(w, nullptr);
      destroy(w);
    }
    const std::string dumpPath = scratch.path() + "/" + c.file + ".json";
    scratch.writeFile(std::string(c.file) + ".json", json);
    // The reader gets the weapons file, scale, step, kind and the dump, and compares them itself.
    // Any exit code other than 0 is a failure, and the command is printed so that it can be run
    // again by hand.
    const std::string command = std::string(QUARNEL_PYTHON) + " " + QUARNEL_WEAPONS_FILE_READER + " " + path + " " +
                                std::to_string(c.scale) + " " + std::to_string(c.step) + " " +
                                (c.player ? "player" : "ai") + " " + dumpPath;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree(), weaponSlots);
  EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree(), elementSlots);
#endif
}

}  // namespace
}  // namespace weapon_test::weapons_file_reader_test
