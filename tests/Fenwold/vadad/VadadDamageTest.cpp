// The player machine's damage on a bare object manager: hits through the energy shield with
// their rumble and sounds, the jet without a shield, shots and blades that may or may not hurt
// it, impact and fall damage, water and trees under its feet, an object coming down on it,
// one kill credit per death and where its damage smoke rises.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/InteractionSolver.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "GameObjects/Water.h"
#include "ai/WorldMgr.h"
#include "Audio/AudioManager.h"
#include "global/ProjectData.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/BareVadad.h"
#include "support/PlainComponent.h"
#include "support/RecordingWeaponSet.h"
#include "support/ScratchDir.h"
#include "support/SilentWave.h"
#include "utility/LList.h"
#include "utility/Log.h"
#include "weapons/ElementKinds.h"
#include "weapons/WeaponElement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace vadad_damage_test {

namespace {

// Health of a newly made machine, current and maximum alike. Expected results are written as FULL
// minus the loss, and the kill test expects this same figure as the credit for one kill.
constexpr std::int32_t FULL = 1000;
constexpr std::int32_t HEAVY = 200;  // the mech data's heavy-hit threshold

// A machine standing where the test puts it, with a weapon set that records.
class Machine final : public AnimalVadad {
 public:
  // The brain has to be given first, because motion() goes through it to reach the record filled
  // in below. At 100 units to the metre the walking cylinder of 3 metres is 300 units high and the
  // water height of 2 metres is 200 units; the crush and water tests choose their heights around
  // these two figures.
  Machine() {
    giveRecordingWeaponSet(giveBareBrain(this));
    d_health = d_maxHealth = FULL;
    d_previousHealth = FULL;
    motion().record.RumbleLargeDamageThreshold = HEAVY;
    motion().record.WorldUnitsPerMeter = 100.0f;
    motion().record.WalkingAboveGroundThreshold = 1.0f;
    motion().record.WalkingCollisionCylinderHeight = 3.0f;
    motion().record.CollisionWaterWalkingModifierHeight = 2.0f;
  }
  CVadadMotion& motion() { return *brain()->motion; }
  // This position is separate from motion().worldPos(). The crush and smoke tests move only the
  // latter, so a caller of this method still gets the origin there.
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  void setShield(float energy) { d_shield.energy.init(0.0f, energy, 0.0f, 0); }
  // The tests use mode 0 for the walker, 1 for a machine that is changing and 3 for the jet.
  void setMode(std::int32_t mode) { brain()->setMoveMode(mode); }
  Vector3 position;
};

// A fired element of a projectile definition, touching whatever stands at the origin.
class Shot final : public WeaponElement {
 public:
  // The sphere is built on the address of position, so a test can move the shot afterwards by
  // writing to that field. The definition lives in the shot's own kindBlock and is built there by
  // placement new, which ties definition and kind to this one object: a copied Shot would point
  // into the first.
  Shot(std::int32_t damage, std::int32_t team, std::uint32_t owner, bool hurtsOwnTeam = false)
      : sphere(&position, 100.0f) {
    kind = new (kindBlock) Element_PROJECTILE;
    kind->CanHurtTeam = hurtsOwnTeam ? 1 : 0;
    definition = kind;
    contactDamage = damage;
    d_team = team;
    d_ownerHandle = owner;
    d_pCollisionObject = &sphere;
  }
  // The sphere and the definition's storage are members and are gone by the time the base
  // destructor runs, so the base's pointers to them are cleared here. Placement new has no
  // matching delete: the definition's destructor must be called by hand, and nothing is freed.
  ~Shot() override {
    d_pCollisionObject = nullptr;
    definition = nullptr;
    kind->~Element_PROJECTILE();
  }
  bool GetCurrentDirection(Vector3& out) override {
    out = Vector3(-1.0f, 0.0f, 0.0f);
    return true;
  }
  // The hits others tell it of (a real element stops on them when its definition says so).
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override {
    // Counted before the base class handles the hit, so a test can tell whether the machine passed
    // the contact on, while the element still reacts as usual.
    ++told;
    WeaponElement::onCollision(other, point, normal, list);
  }
  Vector3 position;
  int told = 0;
  CCollisionSphere sphere;
  alignas(Element_PROJECTILE) unsigned char kindBlock[sizeof(Element_PROJECTILE)];
  Element_PROJECTILE* kind;
};

// A static object moving at a speed in a direction, a sphere of radius 50 where it is.
class Block final : public PlainComponent {
 public:
  // The block starts enabled; the "asleep" case of the crush test switches that off afterwards.
  // Its speed is the distance covered in one step, so at 150 it crosses a gap of 100 within the
  // step and at 50 it does not.
  Block(const Vector3& at, const Vector3& direction, float speed)
      : position(at), heading(direction), speed(speed), sphere(&position, 50.0f) {
    d_pCollisionObject = &sphere;
    d_enabled = true;
  }
  // As with the shot, the base must not be left holding a pointer to a sphere that is destroyed
  // before it.
  ~Block() override { d_pCollisionObject = nullptr; }
  bool GetCurrentDirection(Vector3& out) override {
    out = heading;
    return true;
  }
  bool GetCurrentSpeed(float& out) override {
    out = speed;
    return true;
  }
  Vector3 position, heading;
  float speed;
  CCollisionSphere sphere;
};

// Gives each test its own world and object manager, both made through the project data. Tests
// obtain machines from machine(), call the damage methods directly in place of a running game
// loop, and then read health, rumbles, sounds or the log. Audio is set up only for a test that
// asks for it through withSounds().
class VadadDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list element pool is global and outlives a single test, so it is made only when there is
    // none yet.
    if (!pElementMem) initListElementPool();
    resetProjData();
    proj = getProjData();
    world = proj->createWorldMgr();
    // The switch belongs to the world, which is made anew for each test. A test that turns damage
    // off therefore does not affect the next one.
    world->setDamageEnabled(true);
    objects = proj->createLevelObjectManager();
    auto* machines = new CTestResourceManager(0x02000000, 8, false);
    // The factory makes a Machine whatever argument it receives, which is what makes the
    // static_cast in machine() valid.
    machines->addKind("vadad", 2, [](std::uint32_t) -> CResource* { return new Machine; });
    ASSERT_TRUE(objects->registerResourceManager(machines));
    objects->initialiseResourceManagers();
  }
  void TearDown() override {
    // The objects go first, while the audio manager and the project data they may use still exist.
    // The audio manager is then unhooked from the project before it is freed, the clock is taken
    // away once no audio is left, and the project data, through which world and objects were made,
    // is reset last.
    objects->releaseAllObjects();
    if (audio) {
      proj->setAudioManager(nullptr);
      audio->freeAllResources();
      audio.reset();
      platform::setClock(nullptr);
    }
    resetProjData();
  }

  // Every machine sound on the audio manager's silent back end.
  void withSounds(Machine* m) {
    // The manager and the settings files are made on the first call only; later calls just read
    // the same settings into another machine's registry.
    if (!audio) {
      // The clock is a member of this fixture and nothing here advances it. It is put in place
      // before the audio manager starts and removed only after that manager is gone.
      platform::setClock(&clock);
      // Makes the next DirectSound creation fail, so that init(), which must still succeed, takes
      // the silent back end instead of a real device.
      platform::dsound::failNextCreates(1);
      audio = std::make_unique<CAudioManager>();
      ASSERT_TRUE(audio->init());
      proj->setAudioManager(audio.get());
      dir.writeFile("s.wav", testing_support::silentWave(22050));
      std::string text = "Vadad\n{\n\tVadadSFX\n\t{\n";
      // Each sound gets a block of its own inside VadadSFX, and all of them name the same silent
      // wave, so one file on disk serves the whole registry.
      for (const char* name :
           {"FootStep", "FootStepAlternate", "TransToPlane", "TransToWalk", "JumpStart", "JumpLand", "JetBurn",
            "MechEngine", "JetBoost", "ImpactSmall", "ImpactMedium", "ImpactLarge", "EmptyGunTriggerClick",
            "ChangeWeapon", "ChangeWeaponFailed", "MissileLockedOnWarning", "LowHealthAlarm", "ShieldHit", "MainBodyHit"})
        text += std::string("\t\t") + name + "\n\t\t{\n\t\t\tSFXFilename\ts.wav\n\t\t}\n";
      dir.writeFile("mech.txt", text + "\t}\n}\n");
    }
    m->brain()->sfx->readSettings("mech.txt");
  }

  // Returns null when no machine can be made or acquired. The player number and team decide whose
  // shots may hurt it. Tests that loop over cases release the machine by its handle at the end of
  // each round; the others leave that to TearDown.
  Machine* machine(std::int32_t team = UNIT_TEAM_PLAYER, std::int32_t player = 0) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(0x02000000, AnimalVadad::TYPE_ID, &handle) || !objects->acquireResource(handle, &r))
      return nullptr;
    auto* m = static_cast<Machine*>(r);
    m->d_team = team;
    m->d_player = player;
    // A starting rumble sets its elapsed time to 0. The value 5000 put in here marks one that has
    // not been started since, which is how restarted() tells them apart.
    for (CRumbleEffect& rumble : m->brain()->rumbles) rumble.left.elapsed = rumble.right.elapsed = 5000;
    return m;
  }
  // Looks at the left motor only. The tests never let the rumbles run on, so a restart still shows
  // as 0 when it is checked.
  static bool restarted(Machine* m, std::int32_t rumble) { return m->brain()->rumbles[rumble].left.elapsed == 0; }

  CGlobal* proj = nullptr;
  CWorldMgr* world = nullptr;
  CGameObjectManager* objects = nullptr;
  testing_support::ScratchDir dir;
  platform::VirtualClock clock{1000};
  std::unique_ptr<CAudioManager> audio;
};

// The shield takes what it can and the rest goes to the body: 150 against a shield of 100 leaves 0
// in the shield and costs 50 health, and then only the body rumble plays. In mode 3 the shield is
// passed by, so it keeps its 100 while health pays the full 60.
TEST_F(VadadDamageTest, HitsGoThroughTheShieldAndShakeThePadByWhatReachesTheBody) {
  // The machine faces +x: a hit along its front, and one against it.
  const Vector3 ALONG(1.0f, 0.0f, 0.0f), AGAINST(-1.0f, 0.0f, 0.0f);
  // Below the threshold of 200 a body hit starts the medium rumble and above it the large one;
  // exactly 200 starts neither. Health falls in whole points, so a hit of 250.5 costs 250.
  struct Case {
    const char* name;
    float shield;
    std::int32_t mode;
    bool guarding;
    Vector3 direction;
    float amount;
    std::int32_t health;
    float shieldLeft;
    bool shieldRumble, mediumRumble, largeRumble;
    float tilt;
  } cases[] = {
      {"absorbed", 100.0f, 0, false, AGAINST, 60.0f, FULL, 40.0f, true, false, false, 0.0f},
      {"breaks through", 100.0f, 0, false, AGAINST, 150.0f, FULL - 50, 0.0f, false, true, false, 0.0f},
      {"the jet has no shield", 100.0f, 3, false, AGAINST, 60.0f, FULL - 60, 100.0f, false, true, false, 0.75f},
      {"the jet tilts the other way", 100.0f, 3, false, ALONG, 60.0f, FULL - 60, 100.0f, false, true, false, -0.75f},
      {"exactly the threshold", 0.0f, 0, false, AGAINST, 200.0f, FULL - 200, 0.0f, false, false, false, 0.0f},
      {"above the threshold", 0.0f, 0, false, AGAINST, 250.5f, FULL - 250, 0.0f, false, false, true, 0.0f},
      {"changing: the shield still works", 100.0f, 1, false, AGAINST, 60.0f, FULL, 40.0f, true, false, false, 0.0f},
      {"guard, hit along the front", 0.0f, 0, true, ALONG, 100.0f, FULL - 25, 0.0f, false, true, false, 0.0f},
      {"guard, hit against the front", 0.0f, 0, true, AGAINST, 100.0f, FULL - 100, 0.0f, false, true, false, 0.0f},
      {"nothing", 100.0f, 0, false, AGAINST, 0.0f, FULL, 100.0f, false, false, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine* m = machine();
    ASSERT_TRUE(m);
    m->setShield(c.shield);
    m->setMode(c.mode);
    // Set in every case, yet it counts only for a guarding machine hit along its front: 100 x 0.25
    // costs 25. The same guard hit from the other direction costs the full 100, and the unguarded
    // cases show the factor left out.
    m->d_frontDamageFactor = 0.25f;
    if (c.guarding) m->brain()->d_pActuator->actuationState = CVadadMotionActuator::GUARD;
    m->takeHit(c.amount, c.direction);
    EXPECT_EQ(m->d_health, c.health);
    EXPECT_FLOAT_EQ(m->d_shield.getEnergy(), c.shieldLeft);
    EXPECT_EQ(restarted(m, CVadadBrain::MECH_SHIELD_HIT), c.shieldRumble);
    EXPECT_EQ(restarted(m, CVadadBrain::MECH_BODY_HIT_MEDIUM), c.mediumRumble);
    EXPECT_EQ(restarted(m, CVadadBrain::MECH_BODY_HIT_LARGE), c.largeRumble);
    // Only the jet is tilted by a hit. The sign follows the hit's direction: the same 60 gives
    // 0.75 one way and -0.75 the other.
    EXPECT_FLOAT_EQ(m->motion().bankImpulse, c.tilt);
    objects->releaseResource(m->getResourceHandle());
  }
}

TEST_F(VadadDamageTest, AnAbsorbedHitSoundsTheShieldAndABodyHitTheArmourOneOfEachAtATime) {
  Machine* m = machine();
  withSounds(m);
  // Shows that the settings text was understood. Without this check a spelling slip in it would
  // look like a fault in the hit sounds further down.
  ASSERT_TRUE(m->brain()->sfx->record(CVadadSfxRegistry::SFX_MAIN_BODY_HIT).registered);
  // Two hits of 30 bring the shield from 100 to 70 and then to 40 with nothing reaching the body,
  // so the body sound must stay at -1, its value for "not started".
  m->setShield(100.0f);
  m->takeHit(30.0f, Vector3(1.0f, 0.0f, 0.0f));
  const std::int32_t shieldSound = m->d_shieldHitSound;
  EXPECT_GT(shieldSound, 0);
  EXPECT_EQ(m->d_bodyHitSound, -1);
  m->takeHit(30.0f, Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(m->d_shieldHitSound, shieldSound);  // still playing: not started again

  m->takeHit(100.0f, Vector3(1.0f, 0.0f, 0.0f));  // 40 left in the shield, 60 through
  EXPECT_EQ(m->d_health, FULL - 60);
  EXPECT_GT(m->d_bodyHitSound, 0);
  EXPECT_NE(m->d_bodyHitSound, shieldSound);
}

// In mode 3 the shield plays no part, so the amount dealt and the amount that gets through are
// both 45 in the line looked for.
TEST_F(VadadDamageTest, EveryHitLeavesOneTraceLineEvenWithoutAShield) {
  Machine* m = machine();
  m->setMode(3);
  keepLogInMemory(true);
  // The variable belongs to the whole process, so it is set just around the traced calls and
  // removed before the checks; otherwise later tests would trace as well.
  setenv("QUARNEL_TRACE", "1", 1);
  m->takeHit(45.0f, Vector3(1.0f, 0.0f, 0.0f));
  // The frame's empty impact and fall damage are no hits: no line every frame.
  m->postCollision();
  m->applyFallDamage();
  unsetenv("QUARNEL_TRACE");
  // The text is copied out first, because resetLog() ends the in-memory log.
  const std::string log = memoryLogContents();
  resetLog();
  EXPECT_EQ(m->d_health, FULL - 45);
  EXPECT_NE(log.find("trace: damage 45 through 45"), std::string::npos) << log;
  // Equal first and last positions mean a single occurrence. They would also be equal if the text
  // were absent, which the check before this one rules out.
  EXPECT_EQ(log.find("trace: damage"), log.rfind("trace: damage")) << log;
}

// A shot is dealt inside onCollision, while takeDamage only gathers and postCollision deals. The
// log therefore has to read: gun, 40, carrier, 25. The final blow of 0 must add no second carrier
// line.
TEST_F(VadadDamageTest, TheTraceNamesTheShooterOfAShotAndWhateverElseHurtsTheMachine) {
  Machine* victim = machine(UNIT_TEAM_PLAYER, 0);
  Machine* gun = machine(UNIT_TEAM_EF, 1);
  Machine* rock = machine(UNIT_TEAM_EF, 2);
  char gunName[] = "vale gun", rockName[] = "vale carrier";
  // The names are borrowed from local arrays, while the machines live until TearDown. Both
  // pointers are set back to null before the arrays go out of scope.
  gun->pInstanceName = gunName;
  rock->pInstanceName = rockName;
  keepLogInMemory(true);
  setenv("QUARNEL_TRACE", "1", 1);
  Shot shot(40, UNIT_TEAM_EF, gun->getResourceHandle());
  victim->onCollision(&shot, Vector3(), Vector3(-1.0f, 0.0f, 0.0f), nullptr);
  // Blows of other objects are dealt at the step's end.
  victim->takeDamage(25.0f, rock);
  victim->postCollision();
  victim->takeDamage(0.0f, rock);  // no hit, no line
  victim->postCollision();
  unsetenv("QUARNEL_TRACE");
  const std::string log = memoryLogContents();
  resetLog();
  gun->pInstanceName = rock->pInstanceName = nullptr;
  const std::size_t first = log.find("trace: hurt by vale gun");
  const std::size_t second = log.find("trace: hurt by vale carrier");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  // Each names the hit whose damage line follows it.
  EXPECT_LT(first, log.find("trace: damage 40 ")) << log;
  EXPECT_LT(log.find("trace: damage 40 "), second) << log;
  EXPECT_LT(second, log.find("trace: damage 25 ")) << log;
  EXPECT_EQ(log.find("trace: hurt by vale carrier"), log.rfind("trace: hurt by vale carrier")) << log;
}

// The first hit is five times the full health and must stop at 0, not go below. After that each
// case removes one condition for being hurt and leaves the other two in place, so each condition
// has to protect the machine by itself.
TEST_F(VadadDamageTest, NothingHurtsADeadOrProtectedMachineAndHealthStopsAtZero) {
  Machine* m = machine();
  m->takeHit(5000.0f, Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(m->d_health, 0);

  struct Case {
    const char* name;
    bool dead, damageable, worldDamage;
  } cases[] = {{"dead", true, true, true}, {"invulnerable", false, false, true}, {"damage off", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Health is put back for each case, also after the hit that emptied it, so that any loss would
    // show against 500.
    m->d_health = 500;
    m->brain()->d_dead = c.dead ? 1 : 0;
    m->d_damageable = c.damageable ? 1 : 0;
    world->setDamageEnabled(c.worldDamage);
    m->takeHit(100.0f, Vector3(1.0f, 0.0f, 0.0f));
    m->motion().pendingFallDamage = 100.0f;
    m->applyFallDamage();
    // A static object coming down on it would crush it (AStaticObjectComingDownOnTheMachineCrushesIt).
    m->motion().worldPos() = Vector3(0.0f, 0.0f, 0.0f);
    // A machine that has just landed is spared the crush anyway. Clearing the flag leaves the
    // case's own protection as the only thing that can save it.
    m->motion().justLanded = 0;
    Block block(Vector3(0.0f, 0.0f, 200.0f), Vector3(0.0f, 0.0f, -1.0f), 5.0f);
    m->onCollision(&block, Vector3(0.0f, 0.0f, 200.0f), Vector3(0.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(m->d_health, 500);
    // Fall damage is used up even when it hurts nobody; left pending, it would strike once the
    // protection ended.
    EXPECT_EQ(m->motion().pendingFallDamage, 0.0f);
    // The opening hit of 5000 was above the threshold and started the large rumble, not this one,
    // so the medium rumble still holds its mark from machine().
    EXPECT_FALSE(restarted(m, CVadadBrain::MECH_BODY_HIT_MEDIUM));
  }
}

// The landing allowance comes off the gathered impact and never turns into a gain: 50 less 30
// costs 20, but 0 less 30 costs nothing. In mode 3 a gathered impact is dropped at the step's end,
// while fall damage is dealt in either mode.
TEST_F(VadadDamageTest, ImpactAndFallDamageReachHealthOnlyOnTheGround) {
  struct Case {
    const char* name;
    std::int32_t mode;
    float impact;
    bool landed;
    float fall;
    std::int32_t health;
  } cases[] = {
      {"walker impact", 0, 50.0f, false, 0.0f, FULL - 50},
      {"landing allowance", 0, 50.0f, true, 0.0f, FULL - 20},
      {"no impact changes nothing", 0, 0.0f, true, 0.0f, FULL},
      {"the jet's impacts are its own", 3, 50.0f, false, 0.0f, FULL},
      {"fall through an empty shield", 0, 0.0f, false, 70.0f, FULL - 70},
      {"fall in the jet", 3, 0.0f, false, 70.0f, FULL - 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine* m = machine();
    m->setMode(c.mode);
    m->motion().justLanded = c.landed ? 1 : 0;
    m->motion().landingAllowance = 30.0f;
    // The impact arrives in two halves to show that amounts add up while the record of the last
    // one is overwritten: after 25 and 25 the pending sum is 50, the last amount 25 and the last
    // source the second caller. A null source is accepted.
    m->addImpactDamage(c.impact * 0.5f, nullptr);
    m->addImpactDamage(c.impact * 0.5f, m);
    EXPECT_FLOAT_EQ(m->d_lastImpactAmount, c.impact * 0.5f);
    EXPECT_EQ(m->d_lastImpactSource, m->getResourceHandle());
    m->postCollision();
    // Cleared in mode 3 as well, where it was never dealt, so it cannot be charged after a change
    // back to the walker.
    EXPECT_EQ(m->d_pendingImpactDamage, 0.0f);
    m->motion().pendingFallDamage = c.fall;
    m->applyFallDamage();
    EXPECT_EQ(m->d_health, c.health);
    EXPECT_EQ(m->motion().pendingFallDamage, 0.0f);
    objects->releaseResource(m->getResourceHandle());
  }
}

// A body driving into the machine: the interaction solver's blow is the machine's impact
// damage, gathered and dealt once at the step's end. The walker that has just landed on the
// object takes it less its landing allowance; the jet's contacts cost it nothing, its own
// crash does: a step of scraping the ground costs FlyingImpactDamagePerLogicUpdate.
TEST_F(VadadDamageTest, TheSolversBlowIsDealtAtTheStepsEndAndTheJetPaysForItsOwnCrash) {
  constexpr float BLOW = 50.0f, ALLOWANCE = 30.0f, SCRAPE = 2.0f;
  struct Case {
    const char* name;
    std::int32_t mode;
    bool landed, rammed, scraping;
    int steps;
    std::int32_t health;
  } cases[] = {
      {"a standing walker rammed", 0, false, true, false, 1, FULL - 50},
      {"a walker landing on the object", 0, true, true, false, 1, FULL - 20},
      {"the jet rammed", 3, false, true, false, 1, FULL},
      {"the jet scraping the ground", 3, false, false, true, 3, FULL - 6},
      {"the jet rammed while scraping", 3, false, true, true, 1, FULL - 2},
  };
  // Declared outside the loop so the frame count keeps rising from one case to the next; starting
  // over would repeat frame numbers already used for contacts.
  std::uint32_t step = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine* m = machine();
    ASSERT_TRUE(m);
    m->setMode(c.mode);
    m->setShield(0.0f);
    m->movable = true;
    m->mass = 1.0f;
    m->energyToDamage = 2.5f;
    m->damageThreshold = 0.0f;
    m->motion().justLanded = c.landed ? 1 : 0;
    m->motion().landingAllowance = ALLOWANCE;
    m->motion().record.FlyingImpactDamagePerLogicUpdate = SCRAPE;
    // The block comes at the machine at 20 a step: 2.5 x 20 of impact energy.
    Block block(Vector3(60.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), 20.0f);
    block.movable = false;
    block.mass = 1.0f;
    block.d_health = 100;
    for (int s = 0; s < c.steps; ++s) {
      step += 10;  // far apart: every case's contact is a new one
      world->setFrameCount(step);
      // Set by hand at each step, standing in for the flight code. Three scraping steps at 2 cost
      // 6; in the case that is also rammed, the blow of 50 is dropped and only the 2 remains.
      m->motion().impactDamage = c.scraping ? m->motion().record.FlyingImpactDamagePerLogicUpdate : 0.0f;
      // The ram happens in the first step only, and the solver may do no more than gather it:
      // health must be untouched until postCollision.
      if (c.rammed && s == 0) {
        Vector3 normal(1.0f, 0.0f, 0.0f);
        solveObjectInteraction(&block, m, Vector3(10.0f, 0.0f, 0.0f), normal, 0.0f);
        EXPECT_EQ(m->d_health, FULL) << "dealt before the step's end";
        EXPECT_FLOAT_EQ(m->d_pendingImpactDamage, BLOW);
        EXPECT_EQ(m->d_lastImpactSource, block.getResourceHandle());
      }
      m->postCollision();
      EXPECT_EQ(m->d_pendingImpactDamage, 0.0f);
    }
    EXPECT_EQ(m->d_health, c.health);
    objects->releaseResource(m->getResourceHandle());
  }
}

// Ownership outranks the definition: the last case may hurt its own team and still does nothing to
// the machine that fired it. The third has the same team and flag but another owner, and costs 40.
TEST_F(VadadDamageTest, ShotsHurtOnlyWhereTheirDefinitionAllowsAndCountAsDamageTaken) {
  Machine* victim = machine(UNIT_TEAM_PLAYER, 0);
  Machine* friendly = machine(UNIT_TEAM_PLAYER, 1);
  const std::uint32_t self = victim->getResourceHandle(), ally = friendly->getResourceHandle();
  struct Case {
    const char* name;
    std::int32_t team;
    std::uint32_t owner;
    bool hurtsOwnTeam;
    std::int32_t lost;
  } cases[] = {
      {"an enemy's shot", UNIT_TEAM_EF, 0, false, 40},
      {"a team mate's shot", UNIT_TEAM_PLAYER, 0, false, 0},
      {"a shot that hurts every team", UNIT_TEAM_PLAYER, 0, true, 40},
      {"its own shot", UNIT_TEAM_PLAYER, 0, true, 0},
  };
  cases[0].owner = cases[1].owner = cases[2].owner = ally;
  cases[3].owner = self;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    victim->d_health = FULL;
    // This total keeps growing with each hit, so it is cleared to compare it with one case's loss.
    victim->brain()->damageTaken = 0.0f;
    Shot shot(40, c.team, c.owner, c.hurtsOwnTeam);
    // Called directly, so no geometry is involved and only the rules on team and owner decide.
    victim->onCollision(&shot, Vector3(), Vector3(-1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(victim->d_health, FULL - c.lost);
    EXPECT_FLOAT_EQ(victim->brain()->damageTaken, static_cast<float>(c.lost));
  }

  // The contact test of its own: a shot touching the machine's sphere hurts, one beyond it not.
  // The shot that touches is told of the hit, as when it finds the contact itself: a shell
  // that stops on contact must not fly on through the machine, hurting it at every step.
  Vector3 at;
  CCollisionSphere body(&at, 50.0f);
  // The sphere is a local one. The pointer is cleared at the end of the test, before the sphere
  // goes and the machine is released.
  victim->d_pCollisionObject = &body;
  victim->d_health = FULL;
  Shot near(40, UNIT_TEAM_EF, ally);
  victim->onContact(&near);
  EXPECT_EQ(victim->d_health, FULL - 40);
  EXPECT_EQ(near.told, 1);
  Shot far(40, UNIT_TEAM_EF, ally);
  // The shot's sphere follows its position. With radii of 100 and 50, a distance of 1000 leaves
  // the two far apart.
  far.position = Vector3(1000.0f, 0.0f, 0.0f);
  victim->onContact(&far);
  EXPECT_EQ(victim->d_health, FULL - 40);
  EXPECT_EQ(far.told, 0);
  victim->d_pCollisionObject = nullptr;
}

// The credit depends on health reaching 0, not on the dead flag, which stays unset through the
// three hits in the loop.
TEST_F(VadadDamageTest, OnlyTheHitThatEndsTheMachineCreditsTheKill) {
  Machine* victim = machine(UNIT_TEAM_PLAYER, 0);
  Machine* killer = machine(UNIT_TEAM_PLAYER + 1, 1);
  CGriskMeter& grisk = killer->brain()->d_pWeaponSet->griskMeter;
  // Set far above the 1000 points expected, so this threshold does not come into play.
  grisk.thresholds[2] = 100000;
  victim->d_health = 30;
  Shot first(20, UNIT_TEAM_PLAYER + 1, killer->getResourceHandle());
  victim->onCollision(&first, Vector3(), Vector3(-1.0f, 0.0f, 0.0f), nullptr);
  EXPECT_EQ(grisk.value, 0);  // still standing
  // The first shot left 10 of the 30 health. The first hit of this loop ends the machine, and the
  // other two strike it at 0 and must credit nothing more.
  for (int hit = 0; hit < 3; ++hit) {
    Shot shot(20, UNIT_TEAM_PLAYER + 1, killer->getResourceHandle());
    victim->onCollision(&shot, Vector3(), Vector3(-1.0f, 0.0f, 0.0f), nullptr);
  }
  EXPECT_EQ(victim->d_health, 0);
  EXPECT_EQ(grisk.value, FULL);  // the victim's maximum health, once

  // The wreck keeps taking hits once dead: still one credit.
  victim->brain()->d_dead = 1;
  Shot late(20, UNIT_TEAM_PLAYER + 1, killer->getResourceHandle());
  victim->onCollision(&late, Vector3(), Vector3(-1.0f, 0.0f, 0.0f), nullptr);
  EXPECT_EQ(grisk.value, FULL);
}

// The blade reaches the machine by two routes, its own contact test and a reported collision. Each
// deals the full 300 of a rival's blade, hence 600, and each must refuse the machine's own.
TEST_F(VadadDamageTest, AMachinesOwnBladeNeverHurtsIt) {
  Machine* m = machine(UNIT_TEAM_PLAYER, 0);
  Machine* rival = machine(UNIT_TEAM_PLAYER + 1, 1);
  Vector3 at;
  CCollisionSphere body(&at, 50.0f), edge(&at, 50.0f);
  m->d_pCollisionObject = &body;
  struct Case {
    const char* name;
    std::uint32_t owner;
    std::int32_t health;
  } cases[] = {{"its own", 0, FULL}, {"a rival's, touched and reported", 0, FULL - 600}};
  cases[0].owner = m->getResourceHandle();
  cases[1].owner = rival->getResourceHandle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m->d_health = FULL;
    MeleeWeapon blade;
    blade.owner = blade.d_ownerHandle = c.owner;
    blade.damage = 300;
    blade.d_pCollisionObject = &edge;
    m->onContact(&blade);
    m->onCollision(&blade, Vector3(), Vector3(1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(m->d_health, c.health);
    // The blade only borrows this sphere, so it lets go before its destructor runs.
    blade.d_pCollisionObject = nullptr;
  }
  m->d_pCollisionObject = nullptr;
}

// The factor is 1 while the surface is at or below the base, 0 from the full 200 upwards, and
// falls in a straight line between: 100 of 200 gives 0.5.
TEST_F(VadadDamageTest, WaterSlowsTheWalkerByHowDeepItStands) {
  const struct {
    float surface;
    float factor;
  } depths[] = {{-50.0f, 1.0f}, {0.0f, 1.0f}, {100.0f, 0.5f}, {200.0f, 0.0f}, {500.0f, 0.0f}};
  for (const auto& d : depths) EXPECT_FLOAT_EQ(waterDepthFactor(d.surface, 0.0f, 200.0f), d.factor) << d.surface;

  Machine* m = machine();
  CWater water;
  water.surfacePosition = Vector3(0.0f, 0.0f, 150.0f);  // the machine's base is at 0
  m->onCollision(&water, Vector3(), Vector3(0.0f, 0.0f, 1.0f), nullptr);
  EXPECT_EQ(m->motion().groundTypes.getGroundType(), 2);
  EXPECT_FLOAT_EQ(m->motion().groundTypes.getDepthFactor(), 0.25f);  // 1.5 of 2 metres deep

  // The jet skims the water: its ground stays as it was.
  Machine* jet = machine();
  jet->setMode(3);
  jet->onCollision(&water, Vector3(), Vector3(0.0f, 0.0f, 1.0f), nullptr);
  EXPECT_EQ(jet->motion().groundTypes.getGroundType(), 0);
  // The contact is still recorded for the jet; only the ground type is left alone.
  EXPECT_EQ(jet->motion().collisionSet.getNumCollisions(), 1);
}

// A crush takes all health at once and needs every condition together: the object awake, heading
// down faster than a slow settling, above the machine yet within its height of 300, and the
// machine on the ground without having just landed. The first case meets them all and each later
// one breaks a single condition.
TEST_F(VadadDamageTest, AStaticObjectComingDownOnTheMachineCrushesIt) {
  const Vector3 DOWN(0.0f, 0.0f, -1.0f);
  struct Case {
    const char* name;
    Vector3 at, direction;
    float speed;
    bool landed, enabled;
    float machineHeight;
    bool crushed;
  } cases[] = {
      {"falling onto it", {0, 0, 200}, DOWN, 5.0f, false, true, 0.0f, true},
      {"settling slowly", {0, 0, 200}, DOWN, 1.0f, false, true, 0.0f, false},
      {"rising", {0, 0, 200}, {0, 0, 1}, 5.0f, false, true, 0.0f, false},
      {"beside it", {500, 0, 200}, DOWN, 5.0f, false, true, 0.0f, false},
      {"above its height", {0, 0, 500}, DOWN, 5.0f, false, true, 0.0f, false},
      {"just landed", {0, 0, 200}, DOWN, 5.0f, true, true, 0.0f, false},
      {"asleep", {0, 0, 200}, DOWN, 5.0f, false, false, 0.0f, false},
      {"in the air", {0, 0, 200}, DOWN, 5.0f, false, true, 1000.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine* m = machine();
    m->motion().worldPos() = Vector3(0.0f, 0.0f, c.machineHeight);
    m->motion().justLanded = c.landed ? 1 : 0;
    Block block(c.at, c.direction, c.speed);
    block.d_enabled = c.enabled;
    m->onCollision(&block, c.at, Vector3(0.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(m->d_health, c.crushed ? 0 : FULL);
    objects->releaseResource(m->getResourceHandle());
  }
}

// The machine meets a solid body over the body's own step: the machine's step swept as well
// let its fall tilt a side contact's normal up, and the pushes lifted it up a unit's side. A
// machine moving at a still block short of it does not touch it; a block coming at a still
// machine does.
TEST_F(VadadDamageTest, TheMachineMeetsASolidBodyOverTheBodysStepAlone) {
  const Vector3 AT(200.0f, 0.0f, 0.0f);  // 100 clear of the machine's sphere
  const Vector3 TOWARDS(-1.0f, 0.0f, 0.0f);
  struct Case {
    const char* name;
    Vector3 machineStep;
    float blockSpeed;
    bool met;
  } cases[] = {
      {"the machine striding at a still block", {300.0f, 0.0f, 0.0f}, 0.0f, false},
      {"the machine falling onto a still block's side", {300.0f, 0.0f, -100.0f}, 0.0f, false},
      {"a block coming at the still machine", {0.0f, 0.0f, 0.0f}, 150.0f, true},
      {"a block coming short of it", {0.0f, 0.0f, 0.0f}, 50.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine* m = machine();
    Vector3 at;
    CCollisionSphere body(&at, 50.0f);
    m->d_pCollisionObject = &body;
    m->motion().OISVelocity = c.machineStep;
    Block block(AT, TOWARDS, c.blockSpeed);
    m->onContact(&block);
    EXPECT_EQ(m->d_hasHitPoint, c.met);
    m->d_pCollisionObject = nullptr;
    objects->releaseResource(m->getResourceHandle());
  }
}

// The limits of 50, 30 and 10 percent are strict: an effect is still off at the limit itself and
// runs one point below. The effects add up, so the smaller ones go on when a larger one joins.
TEST_F(VadadDamageTest, DamageSmokeStartsBelowItsShareOfHealth) {
  const struct {
    std::int32_t percent;
    bool small, medium, large;
  } cases[] = {{100, false, false, false}, {50, false, false, false}, {49, true, false, false},
               {30, true, false, false},   {29, true, true, false},   {10, true, true, false},
               {9, true, true, true},      {0, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(damageEffectRuns(0, c.percent), c.small);
    EXPECT_EQ(damageEffectRuns(1, c.percent), c.medium);
    EXPECT_EQ(damageEffectRuns(2, c.percent), c.large);
  }

  // The walker's smoke rises where it was last touched, the jet's at the machine; a new mode
  // waits a frame.
  Machine* m = machine();
  // 200 of 1000 is 20 percent, low enough for the small and medium effects but not for the large
  // one.
  m->d_health = 200;
  m->motion().worldPos() = Vector3(1.0f, 2.0f, 3.0f);
  Block wall(Vector3(40.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), 0.0f);
  m->onCollision(&wall, Vector3(40.0f, 0.0f, 10.0f), Vector3(-1.0f, 0.0f, 0.0f), nullptr);
  CVadadParticles& particles = *m->brain()->particles;
  m->updateDamageEffects();
  EXPECT_FLOAT_EQ(particles.attachments[6].points[0].x, 40.0f);
  m->setMode(3);
  m->updateDamageEffects();
  // The first update after the change of mode leaves the point at 0. The second moves it to the x
  // of worldPos(), which is 1, and not to the wall contact at 40.
  EXPECT_FLOAT_EQ(particles.attachments[7].points[0].x, 0.0f);
  m->updateDamageEffects();
  EXPECT_FLOAT_EQ(particles.attachments[7].points[0].x, 1.0f);
}

}  // namespace

}  // namespace vadad_damage_test
