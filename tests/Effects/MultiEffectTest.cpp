// Multi-effects: their definitions, their children's lives and what they pass on.
#include "ParticleFixture.h"

namespace multi_effect_test {

using testing_support::AssertCapture;

namespace {

// Builds the definition text, naming the child blocks by position: {"a", "b"} gives child0 with
// Effect a and child1 with Effect b. Because the index makes the block name, the same effect can
// be listed twice. An empty list leaves an empty Effects block.
std::string multi(const std::string& name, const std::vector<std::string>& children) {
  std::string text = "MULTIEFFECT\n{\n  instancename " + name + "\n  Effects\n  {\n";
  int i = 0;
  for (const std::string& child : children)
    text += "    child" + std::to_string(i++) + "\n    {\n      Effect " + child + "\n    }\n";
  return text + "  }\n}\n";
}

// A stub effect that ends at its first update.
std::string brief(const std::string& name) { return "TRAIL\n{\n  instancename " + name + "\n  stub_type 2\n  stub_update 0\n}\n"; }

}  // namespace

// Fixture for effects that own other effects. Tests write a parent and its children as definition
// text, precache the parent, create it at a fixed place and follow its child count while the
// manager updates or destroys things. A parent with no live children ends in its own Update, not
// at the moment the last child goes, and many of the tests turn on that delay.
class MultiEffectTest : public ParticleTest {
 protected:
  // The cast is unchecked, so the name must belong to a multi-effect definition. Tests that check
  // placement rely on the start position (1, 2, 3).
  CMultiEffect* createMulti(const std::string& name, EffectDestroyCallback callback = nullptr, std::uint32_t user = 0) {
    const Vector3 at(1, 2, 3);
    Matrix3x3 turn;
    return static_cast<CMultiEffect*>(manager->CreateEffect(name.c_str(), &at, &turn, nullptr, callback, user));
  }
  // A small real particle system rather than a stub, for tests that need an emitter to pause or a
  // controller whose respawn flag can be read.
  std::string particles(const std::string& name) {
    return system(name, "", block("dummyparticles", "    count 2\n"), block("gravitycontrollernocollision"),
                  block("pointemitter"));
  }
};

TEST_F(MultiEffectTest, DefinitionsLoadTheirChildrenInFileOrder) {
  openDefinitions(multi("m", {"a", "b"}) + stubEffect("a") + stubEffect("b"));
  // The parent alone is precached; finding a and b afterwards shows that loading it pulled them
  // in.
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  // The children are precached with it.
  EXPECT_NE(manager->FindDefinition("a"), nullptr);
  EXPECT_NE(manager->FindDefinition("b"), nullptr);
  const auto* data = static_cast<const MultiEffectData*>(manager->FindDefinition("m")->data);
  ASSERT_EQ(data->numEffects, 2);
  // GetChild uses the same order, so later tests can pick children by their place in the list.
  EXPECT_STREQ(data->names[0], "a");
  EXPECT_STREQ(data->names[1], "b");
}

TEST_F(MultiEffectTest, DefinitionFaults) {
  {
    SCOPED_TRACE("no Effects block");
    openDefinitions("MULTIEFFECT\n{\n  instancename m\n}\n");
    EXPECT_FALSE(manager->PrecacheEffect("m"));
  }
  {
    SCOPED_TRACE("a name longer than its field");
    // The old manager is dropped before new definitions are opened, so the m from the previous
    // block can't answer for this one.
    manager.reset();
    // The name field has room for 31 characters and the terminator, so a name of 32 is the
    // shortest that must be refused.
    openDefinitions(multi("m", {"a", std::string(32, 'x')}) + stubEffect("a"));
    AssertCapture capture;
    EXPECT_FALSE(manager->PrecacheEffect("m"));
    EXPECT_TRUE(capture.sawExpression("strlen(name)<32"));
  }
  {
    SCOPED_TRACE("empty Effects block");
    manager.reset();
    openDefinitions("MULTIEFFECT\n{\n  instancename m\n  Effects\n  {\n  }\n}\n");
    // Created after the definitions are opened, so what it records comes from the precaching and
    // what follows.
    AssertCapture capture;
    EXPECT_TRUE(manager->PrecacheEffect("m"));
    // An empty block is reported but still loads, unlike a missing block, which makes precaching
    // fail.
    EXPECT_TRUE(capture.sawExpression("numEffects>=1"));
    // With no children it ends at its first update.
    CMultiEffect* m = createMulti("m");
    ASSERT_NE(m, nullptr);
    manager->Update();
    EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
  }
  {
    SCOPED_TRACE("a child block without its Effect key");
    manager.reset();
    openDefinitions("MULTIEFFECT\n{\n  instancename m\n  Effects\n  {\n    x\n    {\n    }\n  }\n}\n");
    AssertCapture capture;
    // A child without its Effect key is handled in the same way: an assertion is raised, yet the
    // definition loads.
    EXPECT_TRUE(manager->PrecacheEffect("m"));
    EXPECT_TRUE(capture.sawExpression("0"));
  }
}

TEST_F(MultiEffectTest, ChildrenThatFailToCreateDoNotKeepItAlive) {
  // The name missing has no definition. One parent has a working child beside it, the other has
  // nothing else.
  openDefinitions(multi("m", {"a", "missing"}) + multi("none", {"missing"}) + stubEffect("a"));
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  ASSERT_TRUE(manager->PrecacheEffect("none"));
  AssertCapture capture;
  CMultiEffect* m = createMulti("m");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(capture.sawMessage("Effect missing not precached"));
  EXPECT_EQ(m->GetLiveChildren(), 1);
  // The failed child keeps its slot as null, so indexes still follow the order in the file.
  EXPECT_EQ(m->GetChild(1), nullptr);
  // Only the created child holds a record.
  EXPECT_EQ(MultiEffectChildRecordCount(), 1u);
  CMultiEffect* none = createMulti("none");
  // Creation succeeds even with no live child; the effect lasts until the next Update finds the
  // count at 0.
  EXPECT_EQ(none->GetLiveChildren(), 0);
  manager->Update();
  EXPECT_FALSE(live(none));
  EXPECT_TRUE(live(m));
  // Once its one real child is gone, m ends too.
  manager->DestroyEffect(m->GetChild(0));
  // The count drops as soon as the child is destroyed, but the parent stays live until its own
  // Update looks at it.
  EXPECT_EQ(m->GetLiveChildren(), 0);
  EXPECT_TRUE(live(m));
  manager->Update();
  EXPECT_FALSE(live(m));
}

TEST_F(MultiEffectTest, ChildRefusedByItsInstanceLimit) {
  // With one instance allowed and this abort setting, the second request for the child is refused
  // while the first still lives.
  openDefinitions(multi("m", {"one"}) + "TRAIL\n{\n  instancename one\n  stub_type 2\n  MaxInstances 1\n  AbortTechnique 2\n}\n");
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  CMultiEffect* first = createMulti("m");
  CMultiEffect* second = createMulti("m");
  EXPECT_EQ(first->GetLiveChildren(), 1);
  // The refusal counts like a failed creation, so the second parent ends at the next Update and
  // the first is untouched.
  EXPECT_EQ(second->GetLiveChildren(), 0);
  manager->Update();
  EXPECT_TRUE(live(first));
  EXPECT_FALSE(live(second));
}

TEST_F(MultiEffectTest, EndsInTheUpdateAfterItsLastChildEnds) {
  openDefinitions(multi("m", {"a", "b"}) + brief("a") + brief("b"));
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  // The 9 is the user value handed back to the callback; finding it in the log shows which
  // effect's callback ran.
  CMultiEffect* m = createMulti("m", LogDestroyed, 9);
  ASSERT_EQ(m->GetLiveChildren(), 2);
  // The children were made first and update first: the multi-effect sees them gone.
  manager->Update();
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
  // Checking the last log entry also checks the order: the parent's callback comes after whatever
  // the ending children logged.
  EXPECT_EQ(g_stubLog.back(), "callback 9");
}

TEST_F(MultiEffectTest, PlacementAndPointsReachTheChildrenButVelocityDoesNot) {
  openDefinitions(multi("m", {"a", "b"}) + stubEffect("a") + stubEffect("b"));
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  CMultiEffect* m = createMulti("m");
  CEffect* a = m->GetChild(0);
  CEffect* b = m->GetChild(1);
  EXPECT_EQ(*a->GetPosition(), Vector3(1, 2, 3));
  // The parent is set as the child's event source when the child is created.
  EXPECT_EQ(a->GetEventSource(), m);
  const Vector3 to(7, 8, 9);
  m->SetPosition(&to);
  Matrix3x3 turn;
  turn.setRotationZ(0.5f);
  m->SetOrientation(&turn);
  const Vector3 v(5, 0, 0);
  // The parent keeps this velocity while its children stay at zero. They are placed by SetPosition
  // instead.
  m->SetVelocity(&v);
  Vector3 points[2] = {Vector3(1, 1, 1), Vector3(2, 2, 2)};
  // The children are compared by address below, so they hold the caller's array itself, and it
  // must outlive their use of it.
  m->SetFollowPoints(2, points);
  for (CEffect* child : {a, b}) {
    EXPECT_EQ(*child->GetPosition(), to);
    EXPECT_EQ(child->GetOrientation()->M[1], turn.M[1]);
    EXPECT_EQ(*child->GetVelocity(), Vector3(0, 0, 0));
    EXPECT_EQ(child->GetFollowPoints(), points);
    EXPECT_EQ(child->GetFollowCount(), 2);
  }
  EXPECT_EQ(*m->GetVelocity(), v);
  // A gone child is passed by.
  manager->DestroyEffect(a);
  // The velocity vector is reused as a position, (5, 0, 0). From here on the pointer a is dead and
  // just b may be read.
  m->SetPosition(&v);
  EXPECT_EQ(*b->GetPosition(), v);
}

TEST_F(MultiEffectTest, PausingReachesParticleSystemsAndNestedMultiEffectsOnly) {
  // The definition ps is used twice, directly under m and again under inner, so one call can be
  // checked at two depths.
  openDefinitions(multi("m", {"trail", "ps", "inner"}) + multi("inner", {"ps"}) + stubEffect("trail") + particles("ps"));
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  CMultiEffect* m = createMulti("m");
  // The casts depend on the order in the list: 0 is the trail, 1 the particle system and 2 the
  // nested multi-effect.
  auto* ps = static_cast<ParticleSystem*>(m->GetChild(1));
  auto* inner = static_cast<CMultiEffect*>(m->GetChild(2));
  auto* innerPs = static_cast<ParticleSystem*>(inner->GetChild(0));
  AssertCapture capture;  // a trail asked to pause would report
  m->PauseEmitter();
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_TRUE(m->IsEmitterPaused());
  EXPECT_TRUE(ps->IsEmitterPaused());
  EXPECT_TRUE(inner->IsEmitterPaused());
  EXPECT_TRUE(innerPs->IsEmitterPaused());
  m->UnpauseEmitter();
  EXPECT_FALSE(m->IsEmitterPaused());
  EXPECT_FALSE(innerPs->IsEmitterPaused());
  EXPECT_EQ(capture.count(), 0u);

  // Passing false turns off respawning in the controllers, and it reaches the nested system in the
  // same way as pausing does.
  m->Reset(false);
  EXPECT_FALSE(ps->GetController()->GetRespawn());
  EXPECT_FALSE(innerPs->GetController()->GetRespawn());
}

TEST_F(MultiEffectTest, NestedDestructionTakesChildrenFirst) {
  openDefinitions(multi("outer", {"inner", "c"}) + multi("inner", {"a", "b"}) + stubEffect("a") + stubEffect("b") +
                  stubEffect("c"));
  ASSERT_TRUE(manager->PrecacheEffect("outer"));
  // The callback is a plain function pointer, so the lambda can't capture anything and has to
  // reach the manager and the result through statics.
  static CEffectManager* s_manager;
  static std::uint32_t s_liveAtCallback;
  s_manager = manager.get();
  // 99 can't be a real count here, so it would still be there if the callback did not run.
  s_liveAtCallback = 99;
  CMultiEffect* outer = createMulti("outer", [](CEffect*, std::uint32_t) { s_liveAtCallback = s_manager->GetLiveEffectCount(); });
  auto* inner = static_cast<CMultiEffect*>(outer->GetChild(0));
  // Five effects: outer, inner, c, and inner's own a and b.
  ASSERT_EQ(manager->GetLiveEffectCount(), 5u);
  ASSERT_EQ(inner->GetLiveChildren(), 2);
  manager->DestroyEffect(outer);
  // Everything below went before the outer effect's own callback.
  EXPECT_EQ(s_liveAtCallback, 1u);
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
  EXPECT_EQ(MultiEffectChildRecordCount(), 0u);
}

TEST_F(MultiEffectTest, DefinitionsThatContainThemselvesStopAtTheRepeat) {
  // A multi-effect among its own children, and a particle system that is its own consumer.
  openDefinitions(multi("m", {"m", "a", "m"}) + stubEffect("a") +
                  system("ps", "  PointConsumer ps\n", block("dummyparticles", "    count 2\n"),
                         block("gravitycontroller"), block("pointemitter")));
  ASSERT_TRUE(manager->PrecacheEffect("m"));
  ASSERT_TRUE(manager->PrecacheEffect("ps"));
  AssertCapture capture;
  CMultiEffect* m = createMulti("m");
  EXPECT_TRUE(capture.sawMessage("An effect definition creates itself"));
  // The inner copies make no children of their own and end at their first update.
  EXPECT_EQ(m->GetLiveChildren(), 3);
  EXPECT_EQ(static_cast<CMultiEffect*>(m->GetChild(0))->GetLiveChildren(), 0);
  EXPECT_EQ(manager->GetLiveEffectCount(), 4u);
  manager->Update();
  // The two childless copies ended in that Update, which leaves a.
  EXPECT_EQ(m->GetLiveChildren(), 1);
  // Cleared so that the message from the multi-effect can't satisfy the check for the particle
  // system.
  capture.clear();
  ParticleSystem* ps = createSystem("ps");
  EXPECT_TRUE(capture.sawMessage("An effect definition creates itself"));
  ASSERT_NE(ps->GetEventHandler(), nullptr);
  // The rule is the same for consumers: one nested ps is made as the event handler, and that one
  // gets no handler of its own.
  EXPECT_EQ(ps->GetEventHandler()->GetEventHandler(), nullptr);
}

}  // namespace multi_effect_test
