// The effect manager with the stub effect type: definitions, the instance limit, the
// distance and kill fades, destruction during an update pass, multi-effect destruction.
#include "EffectsFixture.h"

#include "Effects/TrailData.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace effect_manager_test {

using testing_support::AssertCapture;

namespace {
// On the +x axis, in front of the camera that the fixture puts at the origin looking along +x.
const Vector3 kAhead(100, 0, 0);
}  // namespace

// The definition is in the open file but was not precached. CreateEffect does not read it on
// demand: it reports the name, returns null and leaves no live effect behind.
TEST_F(EffectsTest, UnknownNameGivesNullAndItsMessage) {
  openDefinitions(stub("spark"));
  AssertCapture asserts;
  Matrix3x3 turn;
  EXPECT_EQ(manager->CreateEffect("spark", &kAhead, &turn, nullptr, nullptr, 0), nullptr);
  EXPECT_TRUE(asserts.sawMessage("Effect spark not precached"));
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
}

TEST_F(EffectsTest, PrecacheReadsEachDefinitionOnce) {
  // The wanted block stands second and is spelled with a capital, so the search has to pass over
  // another block and ignore case.
  openDefinitions(stub("other") + stub("Spark", "  EffectRadius 3\n"));
  EXPECT_TRUE(manager->PrecacheEffect("spark"));  // names compare without case
  EXPECT_TRUE(manager->PrecacheEffect("SPARK"));
  EXPECT_EQ(g_stubLoads, 1);
  manager->CloseDefinitions();
  // Precached definitions outlive the file; a second precache reads nothing.
  AssertCapture asserts;
  EXPECT_TRUE(manager->PrecacheEffect("spark"));
  // The call still raises the assertion about the closed file, but answers true because the name
  // is already known. PrecacheRefusals has the other half: an unknown name after closing gives
  // false.
  EXPECT_TRUE(asserts.sawExpression("m_readBlocks"));
  EXPECT_EQ(g_stubLoads, 1);
  ASSERT_NE(manager->FindDefinition("spark"), nullptr);
  EXPECT_EQ(manager->FindDefinition("spark")->data->EffectRadius, 3.0f);
  EXPECT_NE(create("spark", kAhead, 1), nullptr);
}

TEST_F(EffectsTest, PrecacheRefusals) {
  openDefinitions(stub("spark") + "FIREWORK\n{\n  instancename bang\n}\n" +
                  "TRAIL\n{\n  instancename broken\n  trail_length 0\n  texture streak.tga\n  render_type 0\n}\n" +
                  "MULTIEFFECT\n{\n  instancename group\n}\n");
  // The last name in the table is 32 characters long and must fail the strict strlen bound, so an
  // accepted name has at most 31.
  struct Case {
    const char* name;
    const char* expression;  // the assertion raised, or null for none
  } cases[] = {
      {"missing", nullptr},                                  // no block of that name: quiet
      {"bang", "0"},                                          // a block of no effect type
      {"broken", "trail_length>0"},                           // a history of no steps
      {"group", nullptr},                                     // a multi-effect without its Effects block
      {"a_name_of_thirty_two_characters_", "strlen(pName)<EFFECTNAMELEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertCapture asserts;
    EXPECT_FALSE(manager->PrecacheEffect(c.name));
    // A refused name must not leave a half-made definition that a later lookup could find.
    EXPECT_EQ(manager->FindDefinition(c.name), nullptr);
    if (c.expression) {
      EXPECT_TRUE(asserts.sawExpression(c.expression));
    } else {
      EXPECT_EQ(asserts.count(), 0u);
    }
  }
  // The spark block is valid, but the loop above did not precache it. With the file closed there
  // is nothing to read it from, so the same name now fails with the assertion.
  manager->CloseDefinitions();
  AssertCapture asserts;
  EXPECT_FALSE(manager->PrecacheEffect("spark"));
  EXPECT_TRUE(asserts.sawExpression("m_readBlocks"));
}

// The limit is 2, with instances at distances 100 and 300, when a third is asked for at 50.
// Technique 0 starts the kill fade of the farthest and creates the third, so three are live; 1
// destroys the farthest at once; 2 refuses the third and leaves both alone.
TEST_F(EffectsTest, InstanceLimitByAbortTechnique) {
  struct Case {
    const char* keys;
    bool thirdMade;
    bool farthestLive, farthestFading;
    std::uint32_t liveAfter;
  } cases[] = {
      {"  AbortTechnique 0\n  KillFadeSpeed 500\n", true, true, true, 3},
      {"  AbortTechnique 1\n", true, false, false, 2},
      {"  AbortTechnique 2\n", false, true, false, 2},
      {"", false, true, false, 2},  // no technique given: nothing is created
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Dropping the manager makes openDefinitions build a new one, so no instance or definition of
    // the row before counts towards this row's limit.
    manager.reset();
    g_stubLog.clear();
    openDefinitions(stub("spark", std::string("  MaxInstances 2\n") + c.keys));
    ASSERT_TRUE(manager->PrecacheEffect("spark"));
    StubEffect* nearOne = create("spark", Vector3(100, 0, 0), 1);
    StubEffect* farOne = create("spark", Vector3(300, 0, 0), 2);
    // Render sorts the live effects by distance from the view, which puts the one at 300 last
    // before the limit is hit.
    manager->Render(1.0f);
    g_stubLog.clear();
    // A time unlike the fixture's 1000, so a kill time of 4321 shows that the fade began with this
    // creation. A kill time of 0 means no fade is running.
    getProjData()->setTime(4321);
    StubEffect* third = create("spark", Vector3(50, 0, 0), 3);
    EXPECT_EQ(third != nullptr, c.thirdMade);
    // Asked by tag and not by address, because the third effect may have been given the memory of
    // the destroyed one.
    EXPECT_EQ(liveTagged(2), c.farthestLive);
    EXPECT_TRUE(live(nearOne));
    EXPECT_EQ(nearOne->GetKillTime(), 0u);
    // farOne may be read only while it is live; after technique 1 it points to a deleted effect.
    if (c.farthestLive) {
      EXPECT_EQ(farOne->GetKillTime(), c.farthestFading ? 4321u : 0u);
    }
    EXPECT_EQ(manager->GetLiveEffectCount(), c.liveAfter);
    if (!c.farthestLive) {
      const std::vector<std::string> gone = {"callback 2", "delete 2"};
      EXPECT_EQ(g_stubLog, gone);
    }
  }
}

// With technique 2 a new instance is refused at the limit as long as one of the existing ones is
// not fading. One fading instance does not free a place: with a fading and b not, the fourth
// request still gets null.
TEST_F(EffectsTest, EveryInstanceFadingOutLetsANewOneThrough) {
  openDefinitions(stub("spark", "  MaxInstances 2\n  AbortTechnique 2\n  KillFadeSpeed 1000\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  StubEffect* a = create("spark", Vector3(100, 0, 0), 1);
  StubEffect* b = create("spark", Vector3(200, 0, 0), 2);
  EXPECT_EQ(create("spark", kAhead, 3), nullptr);
  a->SetKillTime(900);
  EXPECT_EQ(create("spark", kAhead, 4), nullptr);  // b still counts against the limit
  // Now both are fading, so the next request goes through. No update runs in this test, so the two
  // fading ones stay live and the count of 3 exceeds the limit of 2.
  b->SetKillTime(900);
  EXPECT_NE(create("spark", kAhead, 5), nullptr);
  EXPECT_EQ(manager->GetLiveEffectCount(), 3u);
}

TEST_F(EffectsTest, DistanceFadeByModeAndDistance) {
  // The camera at the origin; the stub's sphere has radius 50 around its position, so its
  // near surface is at x - 50.
  struct Case {
    // Beyond FadeFar mode 0 destroys the effect, mode 1 hides it, mode 2 keeps it at factor 0
    // without drawing it, and mode 3 ignores distance. Between the limits the factor falls
    // linearly: x = 800 gives (1000 - 750) / 500 = 0.5. At x = 1051 the near surface is at 1001,
    // just past FadeFar.
    std::int32_t mode;
    float x;
    bool live, hidden, updated, drawn;
    float fade;
  } cases[] = {
      {0, 300.0f, true, false, true, true, 1.0f},
      {0, 800.0f, true, false, true, true, 0.5f},  // near surface at 750 between 500 and 1000
      {0, 1051.0f, false, false, true, false, 0.0f},
      {1, 800.0f, true, false, true, true, 0.5f},
      {1, 1051.0f, true, true, true, false, 1.0f},
      {2, 1051.0f, true, false, true, false, 0.0f},
      {3, 5000.0f, true, false, true, true, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x);
    manager.reset();
    openDefinitions(stub("spark", "  FadeMode " + std::to_string(c.mode) +
                                      "\n  FadeNear 500\n  FadeFar 1000\n  EffectRadius 50\n"));
    ASSERT_TRUE(manager->PrecacheEffect("spark"));
    StubEffect* e = create("spark", Vector3(c.x, 0, 0), 1);
    // The effect's own step runs before the fade is judged, so an effect that gets hidden in this
    // pass has still been updated once.
    manager->Update();
    ASSERT_EQ(live(e), c.live);
    // The effect is deleted in this case, so nothing below may read through e.
    if (!c.live) continue;
    EXPECT_EQ(e->IsHidden(), c.hidden);
    EXPECT_FLOAT_EQ(e->GetFadeFactor(), c.fade);
    // Hidden: the next step does not update it, and no pass draws it.
    manager->Update();
    EXPECT_EQ(e->updates, c.hidden ? 1 : 2);
    manager->Render(0.5f);
    EXPECT_EQ(!e->passes.empty(), c.drawn);
  }
}

// A hidden effect loses its own updates, but the manager goes on judging its distance; otherwise
// it could not come back. The first update counts 1 and hides it, the second is skipped.
TEST_F(EffectsTest, HiddenEffectResumesWithinFadeFar) {
  openDefinitions(stub("spark", "  FadeMode 1\n  FadeNear 500\n  FadeFar 1000\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  StubEffect* e = create("spark", Vector3(2000, 0, 0), 1);
  manager->Update();
  manager->Update();
  EXPECT_TRUE(e->IsHidden());
  EXPECT_EQ(e->updates, 1);
  Vector3 back(400, 0, 0);
  // The position can be changed from outside while the effect is hidden, here to 400, which is
  // inside FadeNear.
  e->SetPosition(&back);
  manager->Update();  // not updated yet: the fade finds it near again
  EXPECT_FALSE(e->IsHidden());
  // The effect was shown again at the end of the pass before, so its own step runs from this pass
  // on and the count reaches 2.
  manager->Update();
  EXPECT_EQ(e->updates, 2);
  manager->Render(1.0f);
  EXPECT_EQ(e->passes, std::vector<std::int32_t>{0});
}

// With a limit of 1 and technique 0, creating the second effect starts the fade of the first at
// time 5000. The factor is 1 - elapsed / KillFadeSpeed, so 250 of 1000 gives 0.75. At exactly 6000
// the factor is 0 but the effect still lives; it goes once more than the full length has passed,
// at 6001.
TEST_F(EffectsTest, KillFadeRunsItsLengthThenDestroys) {
  openDefinitions(stub("spark", "  MaxInstances 1\n  AbortTechnique 0\n  KillFadeSpeed 1000\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  getProjData()->setTime(5000);
  StubEffect* first = create("spark", kAhead, 1);
  StubEffect* second = create("spark", kAhead, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetKillTime(), 5000u);
  struct Step {
    std::uint32_t time;
    bool live;
    float fade;
  } steps[] = {{5250, true, 0.75f}, {5500, true, 0.5f}, {6000, true, 0.0f}, {6001, false, 0.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    getProjData()->setTime(s.time);
    manager->Update();
    ASSERT_EQ(live(first), s.live);
    if (s.live) {
      EXPECT_FLOAT_EQ(first->GetFadeFactor(), s.fade);
    }
  }
  // The fade belongs to the one instance and not to the definition, so its sibling stays at full
  // strength.
  EXPECT_FLOAT_EQ(second->GetFadeFactor(), 1.0f);
}

// Update visits effects in creation order: killer, victim, dud, survivor, selfish. Three of them
// go during the pass in three ways: by another effect, by answering false, and by their own hand.
// The pass has to cope with entries vanishing ahead of it and under it.
TEST_F(EffectsTest, UpdateFalseDestroysAndAnEffectDestroyedEarlierIsNotVisited) {
  openDefinitions(stub("spark") + stub("dud", "  stub_update 0\n"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  ASSERT_TRUE(manager->PrecacheEffect("dud"));
  StubEffect* killer = create("spark", kAhead, 1);
  StubEffect* victim = create("spark", kAhead, 2);
  StubEffect* dud = create("dud", kAhead, 3);
  StubEffect* survivor = create("spark", kAhead, 4);
  killer->victim = victim;
  StubEffect* selfish = create("spark", kAhead, 5);
  // The manager must notice this by itself: the true answer says "keep me", but the effect is
  // already deleted and must not be touched after its step.
  selfish->victim = selfish;  // destroys itself in its own step and still answers true
  manager->Update();
  EXPECT_FALSE(live(selfish));
  EXPECT_FALSE(live(victim));
  EXPECT_FALSE(live(dud));
  EXPECT_EQ(killer->updates, 1);
  EXPECT_EQ(survivor->updates, 1);
  EXPECT_EQ(manager->GetLiveEffectCount(), 2u);
  // The order follows the pass, and each callback runs before its effect is deleted. The two
  // without an entry here are killer and survivor, which make up the live count of 2.
  const std::vector<std::string> log = {"callback 2", "delete 2", "callback 3", "delete 3", "callback 5",
                                        "delete 5"};
  EXPECT_EQ(g_stubLog, log);
  // Destroying it again is reported and changes nothing.
  AssertCapture asserts;
  // The pointer is stale by now, so DestroyEffect may only look the address up and must not read
  // through it. Nothing was created since, so no new effect can have taken that address.
  manager->DestroyEffect(victim);
  EXPECT_TRUE(asserts.sawExpression("0"));
  EXPECT_EQ(manager->GetLiveEffectCount(), 2u);
}

TEST_F(EffectsTest, MultiEffectChildrenGoFirstTheirCallbacksBeforeItsOwn) {
  openDefinitions(stub("group", "  stub_type 1\n  child0 inner\n  child1 leaf\n") +
                  stub("inner", "  stub_type 1\n  child0 leaf\n") + stub("leaf"));
  // Only the outermost group is named here; inner and leaf have to be precached through the child
  // keys.
  ASSERT_TRUE(manager->PrecacheEffect("group"));
  EXPECT_NE(manager->FindDefinition("leaf"), nullptr);  // precached by the loader
  StubEffect* group = create("group", kAhead, 1);
  ASSERT_NE(group, nullptr);
  // group 1 holds inner 11 (which holds leaf 111) and leaf 12.
  EXPECT_EQ(manager->GetLiveEffectCount(), 4u);
  manager->DestroyEffect(group);
  // Depth first, children in order, parent last: leaf 111 goes before its parent 11, then 12, then
  // the group itself. A child's tag is ten times its parent's plus its place, so 11 * 10 + 1 =
  // 111.
  const std::vector<std::string> log = {"callback 111", "delete 111", "callback 11", "delete 11",
                                        "callback 12",  "delete 12",  "callback 1",  "delete 1"};
  EXPECT_EQ(g_stubLog, log);
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
}

TEST_F(EffectsTest, ChildDestroyedBeforeItsTurnInTheSamePassIsSkipped) {
  openDefinitions(stub("group", "  stub_type 1\n  child0 leaf\n") + stub("leaf") + stub("spark"));
  ASSERT_TRUE(manager->PrecacheEffect("group"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  StubEffect* killer = create("spark", kAhead, 7);
  StubEffect* group = create("group", kAhead, 1);  // its child 11 comes after it
  // The killer was created first and so is visited first. Destroying the group takes child 11
  // along, so two later entries of the running pass vanish at once and neither may be visited.
  killer->victim = group;
  manager->Update();
  // The killer alone remains; its tag 7 must not show up in the log.
  EXPECT_EQ(manager->GetLiveEffectCount(), 1u);
  const std::vector<std::string> log = {"callback 11", "delete 11", "callback 1", "delete 1"};
  EXPECT_EQ(g_stubLog, log);
}

TEST_F(EffectsTest, SortIsAscendingByDistanceFromTheCurrentPlayersView) {
  openDefinitions(stub("spark"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  // Away from the origin, so that sorting by distance from the origin instead of the view would
  // give a different order and fail.
  const Vector3 view(250, -40, 10);
  getProjData()->getGameLogic()->players[0].cameraRig.m_body.setPosition(view);
  // A fixed seed keeps the positions the same on each run.
  std::mt19937 random(31);
  std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
  std::vector<float> expected;
  for (std::uint32_t i = 0; i < 203; ++i) {
    const Vector3 at(coordinate(random), coordinate(random), coordinate(random));
    StubEffect* e = create("spark", at, i);
    // The offset counts in the distance.
    const Vector3 offset(i % 3 == 0 ? 35.0f : 0.0f, 0, 0);
    Matrix3x3 turn;
    e->SetOffset(&offset, &turn);
    // Keys are squared lengths; the order is the same as for the lengths, with no root to take.
    expected.push_back((at + offset - view).lengthSquared());
  }
  // Equal keys twice, and the growth of the array past its first 50 entries.
  create("spark", view, 900);
  // Both effects stand exactly at the view, so their keys tie at 0. They bring the total to 203 +
  // 2 = 205.
  create("spark", view, 901);
  expected.push_back(0.0f);
  expected.push_back(0.0f);
  std::sort(expected.begin(), expected.end());
  manager->Render(0.25f);
  ASSERT_TRUE(manager->IsSorted());
  ASSERT_EQ(manager->GetLiveEffectCount(), expected.size());
  EXPECT_GE(manager->GetSortCapacity(), 206u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const EffectSortEntry& entry = manager->GetSortArray()[i];
    EXPECT_FLOAT_EQ(entry.distanceSquared, expected[i]) << i;
    Vector3 offset;
    Matrix3x3 turn;
    // Works the key out again from the entry's own effect. Comparing sorted distances alone would
    // not notice a sort that moved the keys without their effects.
    entry.effect->GetOffset(&offset, &turn);
    EXPECT_FLOAT_EQ((*entry.effect->GetPosition() + offset - view).lengthSquared(), entry.distanceSquared) << i;
  }
  // No view without a current player: distances from the origin.
  getProjData()->getGameLogic()->currentPlayer = 0xFFFF;
  // Effect 900 stands at the old view position, so its key changes from 0 to 250² + 40² + 10² =
  // 64200 once the origin is the reference.
  manager->Render(0.25f);
  for (std::uint32_t i = 0; i < manager->GetLiveEffectCount(); ++i) {
    const EffectSortEntry& entry = manager->GetSortArray()[i];
    if (static_cast<StubEffect*>(entry.effect)->tag == 900) {
      EXPECT_FLOAT_EQ(entry.distanceSquared, view.lengthSquared());
    }
  }
}

TEST_F(EffectsTest, OffScreenRules) {
  openDefinitions(stub("doomed", "  KillIfOffScreen 1\n  EffectRadius 1\n") +
                  stub("shy", "  RenderIfOnScreenOnly 1\n  EffectRadius 1\n"));
  ASSERT_TRUE(manager->PrecacheEffect("doomed"));
  ASSERT_TRUE(manager->PrecacheEffect("shy"));
  // Sorted distances are 50, 200, 300 and 400, so this one is judged while KillIfOffScreen is
  // still set. If inView came first, it would clear the flag and this effect would survive.
  StubEffect* behind = create("doomed", Vector3(-50, 0, 0), 1);   // nearest: visited first
  StubEffect* inView = create("doomed", Vector3(200, 0, 0), 2);
  StubEffect* shyBehind = create("shy", Vector3(-300, 0, 0), 3);
  StubEffect* shyInView = create("shy", Vector3(400, 0, 0), 4);
  manager->Render(1.0f);
  EXPECT_FALSE(live(behind));
  EXPECT_TRUE(live(inView));
  EXPECT_EQ(inView->passes, std::vector<std::int32_t>{0});
  // The first instance seen clears the flag for the whole definition.
  EXPECT_FALSE(manager->FindDefinition("doomed")->data->KillIfOffScreen);
  // Also behind the camera, but the flag is cleared by now, so this instance is kept and even
  // drawn.
  StubEffect* later = create("doomed", Vector3(-60, 0, 0), 5);
  manager->Render(1.0f);
  EXPECT_TRUE(live(later));
  EXPECT_EQ(later->passes, std::vector<std::int32_t>{0});
  // Drawn only on screen, kept either way.
  EXPECT_TRUE(live(shyBehind));
  EXPECT_TRUE(shyBehind->passes.empty());
  // The last entry moved into the place of the one destroyed first is skipped that pass.
  EXPECT_EQ(shyInView->passes.size(), 1u);
  EXPECT_FLOAT_EQ(shyInView->lastRenderArgument, 1.0f);
}

TEST_F(EffectsTest, NothingIsDrawnBeforeTheFirstSortAndPassesComeFromTheDeviceCallbacks) {
  openDefinitions(stub("spark"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  StubEffect* e = create("spark", kAhead, 1);
  // Neither a direct pass nor the device callback may draw while there is no sorted order to walk.
  manager->RenderPass(0);
  D3DCore.RunCallbacks(D3DCORE_BEFORESORTED);
  EXPECT_TRUE(e->passes.empty());
  manager->Render(0.5f);
  D3DCore.RunCallbacks(D3DCORE_BEFORESORTED);
  D3DCore.RunCallbacks(D3DCORE_AFTERSORTED);
  // Render sorts and draws pass 0, the callbacks before the sorted objects add 3 and 4, and those
  // after add 1 and 2.
  EXPECT_EQ(e->passes, (std::vector<std::int32_t>{0, 3, 4, 1, 2}));
  // The manager's destructor takes its callbacks back.
  manager.reset();
  // Checks every slot of both lists, since a callback left behind would call into a destroyed
  // manager.
  for (int kind : {D3DCORE_AFTERSORTED, D3DCORE_BEFORESORTED})
    for (int i = 0; i < MAXD3DCOREFUNCS; ++i) EXPECT_EQ(D3DCore.D3DCoreFunc[kind][i], nullptr);
}

// The second manager lives in an inner scope, so its destructor runs before the checks that
// follow.
TEST_F(EffectsTest, ASecondManagerIsReported) {
  manager = std::make_unique<CEffectManager>();
  EXPECT_EQ(pTheEffectManager, manager.get());
  {
    AssertCapture asserts;
    CEffectManager second;
    EXPECT_TRUE(asserts.sawExpression("pTheEffectManager==NULL"));
  }
  // The destructor of the second clears the global pointer although the first manager is still
  // alive.
  EXPECT_EQ(pTheEffectManager, nullptr);
  // Put back by hand, so that the global names the living manager again when TearDown destroys it.
  pTheEffectManager = manager.get();
}

TEST_F(EffectsTest, CullSpheresAreDrawnInWireframeAroundEveryEffect) {
  if (!writeSphereModel()) GTEST_SKIP() << "no Python to write the sphere model";
  // Set before openDefinitions creates the manager, because the sphere model has to be loaded by
  // the time of the two checks that follow.
  getProjData()->setShowCullSpheres(true);
  openDefinitions(stub("spark", "  EffectRadius 8\n"));
  ASSERT_TRUE(manager->ShowsCullSpheres());
  ASSERT_TRUE(manager->GetCullSphere().IsLoaded());
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  create("spark", Vector3(100, 0, 0), 1);
  create("spark", Vector3(300, 20, 0), 2);
  ASSERT_EQ(DXInterface.ID3DDevice->BeginScene(), D3D_OK);
  // Drops what was recorded so far, so the count below covers Render alone.
  device()->clearRecords();
  manager->Render(1.0f);
  DXInterface.ID3DDevice->EndScene();
  // Two mesh elements per sphere, one sphere per effect, all in wireframe.
  const auto& draws = device()->draws();
  ASSERT_EQ(draws.size(), 4u);
  for (const d3d8::RecordedDraw& d : draws) EXPECT_EQ(d.state.renderStates[D3DRS_FILLMODE], D3DFILL_WIREFRAME);
  // The root element sits at the effect's sphere, scaled by half its radius.
  EXPECT_FLOAT_EQ(draws[0].state.world.m[3][0], 100.0f);
  // The radius is 8, so the scale is 4. Draws 0 and 2 are the root elements of the two spheres,
  // the nearer effect first.
  EXPECT_FLOAT_EQ(draws[0].state.world.m[0][0], 4.0f);
  EXPECT_FLOAT_EQ(draws[2].state.world.m[3][0], 300.0f);
  DWORD fill = 0;
  DXInterface.ID3DDevice->GetRenderState(D3DRS_FILLMODE, &fill);
  // The wireframe mode must not leak into what is drawn afterwards.
  EXPECT_EQ(fill, static_cast<DWORD>(D3DFILL_SOLID));
  EXPECT_EQ(manager->GetCullSphere().DrawCount(), 2u);
}

// The order is read from triangle counts. With its markers on, the stub draws one triangle more
// than the number of its pass, and the delayed object has seven, so each count names its source.
TEST_F(EffectsTest, PassesThreeAndFourComeBeforeTheSortedObjectsAndOneAndTwoAfter) {
  openDefinitions(stub("spark"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  create("spark", kAhead, 1);
  // A delayed object of seven triangles, in a material the render core sorts.
  TextureNames names;
  names.TotalNames = 1;
  std::strcpy(names.Name[0], "streak.tga");
  std::uint32_t h = NO_STATEBLOCK_HANDLE;
  ASSERT_TRUE(::MatCore.LoadMaterial("data\\materials\\trail.mtl", names, &h));
  // Marks the material as delayed, so its triangles wait for the sorted part of the scene's end
  // instead of being drawn at once.
  GetSB(h)->GMaterial->DelayedSort = SORT_MATERIAL;
  MultiBlock block;
  block.StateBlock[0] = h;
  block.MainFVF.D3DFlags = TRAIL_FVF;
  block.MainFVF.Analyse();
  DisplayList* list = D3DCore.CreateDisplayList();
  AddTrisConfig config;
  config.Vertices = 21;
  void* vertices = nullptr;
  std::uint16_t* indices = nullptr;
  ASSERT_NE(D3DCore.AddTris(list, block, config, &vertices, &indices, nullptr), nullptr);
  // All 21 vertices share one point in front of the camera. The triangles have no area, which does
  // not matter because only their count is checked.
  for (int i = 0; i < 21; ++i) static_cast<TrailVertex*>(vertices)[i] = {50.0f, 0, 0, 0xFFFFFFFF, 0, 0};
  D3DCore.EndAddTris();

  StubEffect::drawMarkers = true;
  D3DCore.BeginScene(false, false);
  D3DCore.SetWorldMatrix(Matrix4x4());
  D3DCore.DrawDisplayList(list, 0);
  // Cleared after the object is queued and before Render, so its seven triangles must appear at
  // the end of the scene to be counted.
  device()->clearRecords();
  manager->Render(1.0f);
  D3DCore.EndScene(true);
  // The flag is static and would otherwise carry over into later tests.
  StubEffect::drawMarkers = false;
  // Pass 0 as the effects draw, then the end of the scene; what the render core draws
  // after its callbacks (its statistics text) follows.
  std::vector<UINT> drawn;
  for (const d3d8::RecordedDraw& d : device()->draws()) drawn.push_back(d.call.primitiveCount);
  ASSERT_GE(drawn.size(), 6u);
  drawn.resize(6);
  // 1 is pass 0 from Render; 4 and 5 are passes 3 and 4, 7 is the delayed object, and 2 and 3 are
  // passes 1 and 2.
  EXPECT_EQ(drawn, (std::vector<UINT>{1, 4, 5, 7, 2, 3}));
  // The list goes first, since its triangles use the state block whose handle is released next.
  D3DCore.DeleteDisplayList(list);
  D3DCore.StateBlocks.Release(h);
}

}  // namespace effect_manager_test
