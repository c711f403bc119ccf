// The level-placed "Effect": its parameter block, the periodic restart, following a parent,
// the switch by events 2 and 3, and what its release leaves. On the real effect-object
// manager and effect manager (stub effects), created through the factory from blocks.
#include "EffectObjectsFixture.h"

#include "GameObjects/EffectGameObject.h"
#include "GameObjects/InertGameObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "ai/Events.h"
#include "utility/blockFile.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace effect_objects_placed_test {

using testing_support::AssertCapture;

namespace {

constexpr std::uint32_t LEADER_TYPE = 0x01000005;  // a spare factory row for the parent kind

// An object to follow: a place and an orientation, found by its instance name.
class Leader : public CInertGameObject {
 public:
  Leader() : CInertGameObject(LEADER_TYPE) {}
  const char* getTypeName() const override { return "Leader"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  // Hands out the address of the member, which is good just as long as the leader exists.
  bool getOrientation(const Matrix3x3** out) override {
    *out = &orientation;
    return true;
  }
  Vector3 position{500.0f, 600.0f, 70.0f};
  Matrix3x3 orientation;
};

bool same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The parser takes a pointer to a modifiable character pointer, so the text is copied into a
// writable buffer with its own terminator. The result is null on a parse failure; otherwise the
// caller owns the block.
std::unique_ptr<CBlock> parse(const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  char* p = copy.data();
  CBlock* block = nullptr;
  if (!parseBlock(&p, &block, 0, 64)) return nullptr;
  return std::unique_ptr<CBlock>(block);
}

// The defaults make a block that is accepted: not restartable, without a parent and, since period
// is empty, without a Time_period line. A test changes just the fields it is about.
struct Keys {
  std::string instance = "fx";
  std::string onOn = "1", onOff = "1", restartable = "0", period = "", position = "100, 20, 30",
              orientation = "0, 0, 0", parent = "SYS_NONE", name = "smoke";
  std::string skip;  // a key left out

  std::string text() const {
    // The instance name is written directly and not through line(), so skip cannot leave it out;
    // place() needs it to find the object again.
    std::string t = "Effect\n{\ninstancename " + instance + "\n";
    auto line = [&](const char* key, const std::string& value) {
      // skip is a std::string, so this compares the text of the key and not its address. An empty
      // value drops the line as well.
      if (skip != key && !value.empty()) t += std::string(key) + " " + value + "\n";
    };
    line("Input_OnOn", onOn);
    line("Input_OnOff", onOff);
    line("Restartable", restartable);
    line("Time_period", period);
    line("position", position);
    line("orientation", orientation);
    line("Position_Parent", parent);
    line("name", name);
    return t + "}\n";
  }
};

// Builds its own set of managers in place of the base fixture's make(), because placed effects are
// created by the factory and need it registered beside the effect-object manager.
class PlacedEffectTest : public EffectObjectsTest {
 protected:
  void SetUp() override {
    EffectObjectsTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here before anything is built.
    if (IsSkipped() || HasFatalFailure()) return;
    CEvents::clearAll();
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    StubEffect::emits = true;
    CSampleObjectResourceManager::resetConstructors();
    ASSERT_TRUE(CEffectGameObject::registerWithFactory());
    // The constructor builds a Leader in the block it is handed, hence the size passed with it.
    // Constructors are reset first and set before the managers are initialised.
    ASSERT_TRUE(CSampleObjectResourceManager::setConstructor(
        LEADER_TYPE, sizeof(Leader), [](void* block, std::uint32_t) -> CGameObject* { return new (block) Leader; }));
    objects = new CGameObjectManager;
    factory = new CSampleObjectResourceManager;
    effects = new CEffectObjectResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(factory));
    ASSERT_TRUE(objects->registerResourceManager(effects));
    objects->initialiseResourceManagers();
  }
  void TearDown() override {
    // Objects are released while the managers and the event system still exist; the base TearDown
    // deletes the managers last. objects is null when SetUp stopped early.
    if (objects) objects->releaseAllObjects();
    StubEffect::emits = false;
    CEvents::clearAll();
    CSampleObjectResourceManager::resetConstructors();
    EffectObjectsTest::TearDown();
  }

  // Creation reports success alone, so the object is fetched by its instance name; objects alive
  // together need different names. The block is freed on return. Null means a refused block or an
  // object of another kind.
  CEffectGameObject* place(const Keys& keys) {
    std::unique_ptr<CBlock> block = parse(keys.text());
    if (!block || !objects->createObjectByName("Effect", block.get(), 0)) return nullptr;
    return dynamic_cast<CEffectGameObject*>(objects->findInNameTable(keys.instance.c_str()));
  }
  Leader* leader(const char* name) {
    // MeleeWeapon is the block name of the factory row that SetUp gave the Leader constructor, so
    // this creates a Leader.
    std::unique_ptr<CBlock> block = parse(std::string("MeleeWeapon\n{\ninstancename ") + name + "\n}\n");
    if (!block || !objects->createObjectByName("MeleeWeapon", block.get(), 0)) return nullptr;
    return dynamic_cast<Leader*>(objects->findInNameTable(name));
  }
  // Follows the placed object to its effect object and on to the live effect, and gives null if
  // the first two links are missing or the last is not a stub.
  static StubEffect* live(CEffectGameObject* object) {
    if (!object || !object->getEffect()) return nullptr;
    return dynamic_cast<StubEffect*>(object->getEffect()->getLiveEffect());
  }

  CSampleObjectResourceManager* factory = nullptr;
};

TEST_F(PlacedEffectTest, TheBlockIsReadOrRefusedWholly) {
  struct Case {
    const char* what;
    Keys keys;
    bool accepted;
    const char* report;  // a message the refusal gives, or null
  };
  auto with = [](auto change) {
    Keys k;
    change(k);
    return k;
  };
  // Every refusal changes one thing in the default block. Time_period is required just when
  // Restartable is 1. A parent of 31 characters is accepted although nobody bears that name: a
  // missing parent is noticed when the object is animated, not when the block is read.
  const Case cases[] = {
      {"complete", Keys{}, true, nullptr},
      {"Restartable 0 without Time_period", with([](Keys& k) { k.skip = "Time_period"; }), true, nullptr},
      {"Restartable 1 with Time_period", with([](Keys& k) { k.restartable = "1", k.period = "2000"; }), true, nullptr},
      {"Restartable 1 without Time_period", with([](Keys& k) { k.restartable = "1"; }), false, nullptr},
      {"no Input_OnOn", with([](Keys& k) { k.skip = "Input_OnOn"; }), false, nullptr},
      {"no Input_OnOff", with([](Keys& k) { k.skip = "Input_OnOff"; }), false, nullptr},
      {"no Restartable", with([](Keys& k) { k.skip = "Restartable"; }), false, nullptr},
      {"no position", with([](Keys& k) { k.skip = "position"; }), false, nullptr},
      {"no orientation", with([](Keys& k) { k.skip = "orientation"; }), false, nullptr},
      {"no Position_Parent", with([](Keys& k) { k.skip = "Position_Parent"; }), false, nullptr},
      {"no name", with([](Keys& k) { k.skip = "name"; }), false, nullptr},
      {"unknown effect", with([](Keys& k) { k.name = "nosucheffect"; }), false, nullptr},
      {"a 31-character parent", with([](Keys& k) { k.parent = std::string(31, 'p'); }), true, nullptr},
      {"a 32-character parent", with([](Keys& k) { k.parent = std::string(32, 'p'); }), false,
       "Position_Parent is longer than 31 characters"},
      {"a 40-character name", with([](Keys& k) { k.name = std::string(40, 'n'); }), false,
       "name is longer than 31 characters"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a message from an earlier refusal cannot satisfy this one.
    AssertCapture asserts;
    CEffectGameObject* object = place(c.keys);
    EXPECT_EQ(object != nullptr, c.accepted) << c.what;
    if (c.report) {
      EXPECT_TRUE(asserts.sawMessage(c.report)) << c.what;
    }
    if (object) {
      EXPECT_NE(live(object), nullptr) << c.what;
      Vector3 at;
      EXPECT_TRUE(object->GetCurrentPosition(at));
      // Holds for a block that names a parent too: until the first animate the effect stands at
      // its own position.
      EXPECT_TRUE(same(at, Vector3(100.0f, 20.0f, 30.0f))) << c.what;
      objects->releaseAllObjects();
    }
    // Nothing is left behind by a refusal or a release.
    EXPECT_EQ(factory->getNumLive(), 0u) << c.what;
    // A refused block must give back the placed object, its effect object and the live effect
    // alike, so all three counts are checked after each case.
    EXPECT_EQ(effects->getNumLive(), 0u) << c.what;
    EXPECT_EQ(liveEffects(), 0u) << c.what;
  }
}

TEST_F(PlacedEffectTest, RestartsWheneverMoreThanItsPeriodHasPassed) {
  Keys keys;
  keys.restartable = "1";
  keys.period = "2000";
  getProjData()->setTime(1000);
  CEffectGameObject* object = place(keys);
  ASSERT_NE(object, nullptr);
  struct Step {
    std::uint32_t time;
    bool restarted;
  };
  // The last restart time starts at 0: the first comes once the game time exceeds 2000.
  const Step steps[] = {{1000, false}, {2000, false}, {2001, true}, {4001, false}, {4002, true}, {9000, true}};
  for (const Step& s : steps) {
    getProjData()->setTime(s.time);
    ASSERT_NE(live(object), nullptr) << s.time;
    // Told apart by serial number because a restarted effect may be given the address of the one
    // it replaces.
    const std::uint64_t before = live(object)->serial;
    EXPECT_FALSE(object->animate(33));
    ASSERT_NE(live(object), nullptr) << s.time;
    EXPECT_EQ(live(object)->serial != before, s.restarted) << s.time;
    if (s.restarted) {
      EXPECT_EQ(object->getLastRestartTime(), s.time);
    }
    // The count stays at 1 after a restart, so the old effect has ended and the same single effect
    // object carries the new one.
    EXPECT_EQ(liveEffects(), 1u) << s.time;
    EXPECT_EQ(effects->getNumLive(), 1u) << s.time;
  }
}

TEST_F(PlacedEffectTest, FollowsItsParent100AboveAndStopsWhenTheParentIsMissing) {
  Leader* boss = leader("boss");
  ASSERT_NE(boss, nullptr);
  // A turn about z makes M[1] differ from zero, so the comparison below shows that the parent's
  // orientation was taken over and not the block's 0, 0, 0.
  boss->orientation.setRotationZ(0.5f);

  Keys follower;
  follower.instance = "follower";
  follower.parent = "boss";
  CEffectGameObject* following = place(follower);
  Keys fixed;
  fixed.instance = "fixed";
  CEffectGameObject* still = place(fixed);
  Keys lower;
  lower.instance = "lower";
  lower.parent = "sys_none";  // letter case matters: an instance name that names nobody
  CEffectGameObject* orphan = place(lower);
  ASSERT_TRUE(following && still && orphan);

  for (int step = 0; step < 3; ++step) {
    // The parent moves before the effects are animated, so each step expects the new place at
    // once: x 500, 510, 520 and height 70 + 100 = 170.
    boss->position = Vector3(500.0f + 10.0f * step, 600.0f, 70.0f);
    for (CEffectGameObject* o : {following, still, orphan}) o->animate(33);
    ASSERT_NE(live(following), nullptr);
    EXPECT_TRUE(same(*live(following)->GetPosition(), Vector3(500.0f + 10.0f * step, 600.0f, 170.0f))) << step;
    EXPECT_EQ(live(following)->GetOrientation()->M[1], boss->orientation.M[1]);
    // SYS_NONE: placed once at its own place and never moved.
    EXPECT_TRUE(same(*live(still)->GetPosition(), Vector3(100.0f, 20.0f, 30.0f))) << step;
    // Already gone after the first step: the name is looked up, nobody has it, and the effect is
    // ended.
    EXPECT_EQ(orphan->getEffect(), nullptr);
  }
  EXPECT_EQ(following->getParentName(), std::string("boss"));
  // SYS_NONE is not kept as a name; it reads back as empty, which tells an effect without a parent
  // from one whose parent cannot be found.
  EXPECT_EQ(still->getParentName(), std::string(""));
  EXPECT_EQ(liveEffects(), 2u);

  // The parent gone: the effect ends at the next step.
  objects->queueDelete(boss);
  // The deletion is queued and carried out by this update, so boss must not be used from here on.
  objects->update();
  following->animate(33);
  EXPECT_EQ(following->getEffect(), nullptr);
  EXPECT_EQ(liveEffects(), 1u);
}

TEST_F(PlacedEffectTest, Events2And3ResumeAndPauseOnlyWhenTheirInputsAreOn) {
  struct Case {
    const char* onOn;
    const char* onOff;
    bool pausedAfterOff;
    bool pausedAfterOn;  // after event 3 and then event 2
  };
  // With Input_OnOn at 0 a paused effect stays paused, since event 2 is ignored. With Input_OnOff
  // at 0 event 3 never pauses it, so the later event 2 has nothing to resume.
  const Case cases[] = {{"1", "1", true, false}, {"0", "1", true, true}, {"1", "0", false, false}, {"0", "0", false, false}};
  int n = 0;
  for (const Case& c : cases) {
    Keys keys;
    // The objects of earlier cases are still alive, so each needs its own name for place() to find
    // the right one.
    keys.instance = "fx" + std::to_string(n++);
    keys.onOn = c.onOn;
    keys.onOff = c.onOff;
    CEffectGameObject* object = place(keys);
    ASSERT_NE(object, nullptr);
    CEvents* events = object->getMssgHandler();
    // An object without a handler is accepted just where event 3 is not meant to pause it.
    if (!events) {
      EXPECT_FALSE(c.pausedAfterOff);
      continue;
    }
    events->handleEvent(CEvents::ON_OFF, nullptr, object);
    EXPECT_EQ(live(object)->IsEmitterPaused(), c.pausedAfterOff) << c.onOn << c.onOff;
    events->handleEvent(CEvents::ON_ON, nullptr, object);
    EXPECT_EQ(live(object)->IsEmitterPaused(), c.pausedAfterOn) << c.onOn << c.onOff;
  }
  // Without an effect object the switch does nothing.
  Keys keys;
  keys.instance = "lost";
  keys.parent = "nobody";
  CEffectGameObject* lost = place(keys);
  ASSERT_NE(lost, nullptr);
  // The first animate finds no parent called nobody and ends the effect, leaving a live object
  // whose handler has nothing to switch.
  lost->animate(33);
  ASSERT_EQ(lost->getEffect(), nullptr);
  AssertCapture asserts;
  lost->getMssgHandler()->handleEvent(CEvents::ON_OFF, nullptr, lost);
  lost->getMssgHandler()->handleEvent(CEvents::ON_ON, nullptr, lost);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(PlacedEffectTest, CodeAndNetworkCannotCreateItAndItTouchesNothing) {
  std::uint32_t handle = 0;
  // No parameter block comes with this way of creating, so it must be refused, and the count below
  // shows that no half-made object stays in the factory.
  EXPECT_FALSE(objects->createObjectOfTypeWithHandle(&handle, CEffectGameObject::TYPE_ID, 0));
  EXPECT_EQ(factory->getNumLive(), 0u);
  CEffectGameObject* object = place(Keys{});
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->getCollisionFlags()->d_collidable);
  EXPECT_EQ(object->getCreateMessageSize(), 0u);
  EXPECT_FALSE(object->needsUpdate());
  EXPECT_STREQ(object->getTypeName(), "Effect");
}

}  // namespace

}  // namespace effect_objects_placed_test
