// Particle systems: their definitions, emission schedules, events with effects and sounds,
// the point consumer, pausing and running out.
#include "ParticleFixture.h"

#include <algorithm>

namespace particle_system_test {

using testing_support::AssertCapture;

namespace {

// Dummy particles that never move: births and events are all that happen.
std::string still(const std::string& name, const std::string& keys, int count, int lifespan, int stagger,
                  const std::string& controllerKeys = "") {
  return ParticleTest::system(name, keys,
                              ParticleTest::block("dummyparticles", "    count " + std::to_string(count) +
                                                                        "\n    lifespan " + std::to_string(lifespan) +
                                                                        "\n"),
                              ParticleTest::block("gravitycontrollernocollision", "    gravity 0, 0, 0\n" + controllerKeys),
                              ParticleTest::block("pointemitter", "    power 0\n    variation 0\n    stagger_frames " +
                                                                      std::to_string(stagger) + "\n"));
}

int bornCount(Particles* p) {
  int n = 0;
  for (std::int32_t i = 0; i < p->GetCount(); ++i) n += p->GetState(i) != ParticleState::FREE;
  return n;
}

}  // namespace

TEST_F(ParticleTest, EmissionFollowsTheActiveAndInactiveCycle) {
  struct Case {
    const char* name;
    int active, inactive;
    std::vector<int> frames;  // emission frames among the first 12
  };
  const Case cases[] = {
      {"two on, three off", 2, 3, {0, 1, 5, 6, 10, 11}},
      {"always", 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      // A cycle of no length cannot be divided by: active frames decide alone.
      {"zero cycle", 0, 0, {}},
      {"cycle below zero, active", 3, -3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"cycle below zero, inactive", -2, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.reset();
    openDefinitions(still("sys",
                          "  Active_Frames " + std::to_string(c.active) + "\n  Inactive_Frames " +
                              std::to_string(c.inactive) + "\n",
                          1, -1, 1));
    ASSERT_TRUE(manager->PrecacheEffect("sys"));
    ParticleSystem* ps = createSystem("sys");
    ASSERT_NE(ps, nullptr);
    std::vector<int> frames;
    for (int frame = 0; frame < 12; ++frame) {
      const float before = ps->GetEmitter()->GetEmitted();
      ASSERT_TRUE(ps->Update());
      if (ps->GetEmitter()->GetEmitted() != before) frames.push_back(frame);
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(ParticleTest, StaggeredBirthsInIndexOrder) {
  struct Case {
    const char* name;
    int count, stagger;
    std::vector<int> born;  // particles born after each of the first emissions
  };
  const Case cases[] = {
      {"ten over four", 10, 4, {3, 5, 8, 10, 10}},
      {"all at once", 10, 1, {10, 10}},
      // No stagger or less is taken as all at once instead of never or a division by zero.
      {"zero stagger", 4, 0, {4, 4}},
      {"stagger below zero", 4, -3, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.reset();
    openDefinitions(still("sys", "", c.count, -1, c.stagger));
    ASSERT_TRUE(manager->PrecacheEffect("sys"));
    ParticleSystem* ps = createSystem("sys");
    std::vector<int> born;
    for (std::size_t step = 0; step < c.born.size(); ++step) {
      ASSERT_TRUE(ps->Update());
      born.push_back(bornCount(ps->GetParticles()));
    }
    EXPECT_EQ(born, c.born);
    // Births never skip an index.
    Particles* p = ps->GetParticles();
    for (std::int32_t i = 1; i < p->GetCount(); ++i)
      if (p->GetState(i) != ParticleState::FREE) {
        EXPECT_NE(p->GetState(i - 1), ParticleState::FREE) << i;
      }
  }
}

TEST_F(ParticleTest, TimedAndPeriodicEventsFireOnTheirFrames) {
  struct Case {
    const char* name;
    std::string keys;
    int steps;
    std::vector<int> expected;  // frames of "tick" creations; empty with minGap set: checked by gaps
    int minGap, maxGap;
  };
  const Case cases[] = {
      {"period 10", "  OnPeriod tick\n  OnPeriodPeriod 10\n  OnPeriodVariation 0\n", 35, {10, 20, 30}, 0, 0},
      {"period 10 varied by 4", "  OnPeriod tick\n  OnPeriodPeriod 10\n  OnPeriodVariation 4\n", 400, {}, 8, 11},
      {"time 0", "  OnTime tick\n  OnTimeTime 0\n", 5, {0}, 0, 0},
      {"time 3", "  OnTime tick\n  OnTimeTime 3\n", 8, {3}, 0, 0},
      {"time -1", "  OnTime tick\n  OnTimeTime -1\n", 20, {}, 0, 0},
      // A gap beyond the frame counter's range: never, and no overflow on the way.
      {"period out of range", "  OnPeriod tick\n  OnPeriodPeriod 2147483647\n  OnPeriodVariation 100\n", 20, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.reset();
    openDefinitions(still("sys", c.keys, 2, -1, 1) + stubEffect("tick"));
    ASSERT_TRUE(manager->PrecacheEffect("sys"));
    ParticleSystem* ps = createSystem("sys", Vector3(7, 8, 9));
    std::vector<int> frames;
    for (int frame = 0; frame < c.steps; ++frame) {
      const std::size_t before = liveStubs("tick").size();
      ASSERT_TRUE(ps->Update());
      if (liveStubs("tick").size() != before) frames.push_back(frame);
    }
    if (c.minGap == 0) {
      EXPECT_EQ(frames, c.expected);
    } else {
      ASSERT_GT(frames.size(), 30u);
      std::vector<int> gaps;
      int previous = 0;
      for (int f : frames) gaps.push_back(f - std::exchange(previous, f));
      EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), c.minGap);
      EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), c.maxGap);
      EXPECT_NE(std::min_element(gaps.begin(), gaps.end()), std::max_element(gaps.begin(), gaps.end()));
    }
    for (StubEffect* tick : liveStubs("tick")) EXPECT_EQ(*tick->GetPosition(), Vector3(7, 8, 9));
  }
}

TEST_F(ParticleTest, PerParticleEventsFireAtAliveParticlesOnly) {
  openDefinitions(still("sys",
                        "  OnTimeParticle pop\n  OnTimeParticleTime 1\n  OnPeriodParticle beat\n"
                        "  OnPeriodParticlePeriod 2\n  OnPeriodParticleVariation 0\n",
                        4, -1, 4) +
                  stubEffect("pop") + stubEffect("beat"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys");
  ASSERT_TRUE(ps->Update());  // frame 0: particle 0 born
  ASSERT_TRUE(ps->Update());  // frame 1: one alive particle gets the timed event; particle 1 born
  EXPECT_EQ(liveStubs("pop").size(), 1u);
  ASSERT_TRUE(ps->Update());  // frame 2: particles 0 and 1 alive at their period frame
  EXPECT_EQ(liveStubs("beat").size(), 2u);
  // Particles 2 and 3 were not alive at frame 2: they keep that past frame and never beat.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(ps->Update());
  EXPECT_EQ(liveStubs("beat").size(), 2u + 2u * 5u);
}

TEST_F(ParticleTest, EventsCreateEffectsAndPlaySoundsWithTheirVolumesAndDistances) {
  const std::string keys =
      "  OnCollision hit\n  OnParticleDeath die\n  OnSystemDeath end\n  OnTime time\n  OnTimeTime 0\n"
      "  OnPeriod tick\n  OnPeriodPeriod 1\n  OnPeriodVariation 0\n"
      "  OnLaunchSound launch.wav\n  OnLaunchSoundVolume 0.5\n  OnLaunchSoundMinDistance 120\n"
      "  OnCollisionSound hit.wav\n  OnCollisionSoundVolume 0.25\n  OnCollisionSoundMinDistance 300\n"
      "  OnParticleDeathSound die.wav\n  OnSystemDeathSound end.wav\n  OnTimeSound time.wav\n"
      "  OnPeriodSound tick.wav\n  OnPeriodSoundVolume 0.75\n  OnPeriodSoundMinDistance 150\n";
  // One particle falling from 2 with radius 0.5: it hits the ground at its second step.
  openDefinitions(system("sys", keys, block("spriteparticles", "    count 1\n    lifespan 3\n    radius 0.5\n"),
                         block("gravitycontroller", "    respawn 0\n    kill_on_collision 1\n"),
                         block("pointemitter", "    power 0\n    variation 0\n")) +
                  stubEffect("hit") + stubEffect("die") + stubEffect("end") + stubEffect("time") + stubEffect("tick"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  for (const char* wav : {"launch.wav", "hit.wav", "die.wav", "end.wav", "time.wav", "tick.wav"})
    EXPECT_TRUE(backEnd->called(std::string("loadSample3D ") + wav + " 1")) << wav;

  backEnd->calls.clear();
  ParticleSystem* ps = createSystem("sys", Vector3(50, 60, 2.5f));
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(backEnd->calls.at(0), "play 100 0.5 1 0 120 1e+09 -1 0 1");
  backEnd->calls.clear();
  int steps = 0;
  while (ps->Update() && steps < 10) ++steps;
  // Born at frame 0, at most 1 lower after frame 1, below 0.5 at frame 2: collision and death together.
  EXPECT_EQ(steps, 3);
  const std::vector<std::string> plays = [&] {
    std::vector<std::string> p;
    for (const std::string& call : backEnd->calls)
      if (call.rfind("play ", 0) == 0) p.push_back(call);
    return p;
  }();
  const std::vector<std::string> expected = {
      "play 104 1 1 0 77 1e+09 -1 0 1",     // time, frame 0
      "play 105 0.75 1 0 150 1e+09 -1 0 1",  // period, frame 1
      "play 105 0.75 1 0 150 1e+09 -1 0 1",  // period, frame 2
      "play 101 0.25 1 0 77 1e+09 -1 0 1",  // collision: the default distance, not its key's
      "play 102 1 1 0 77 1e+09 -1 0 1",     // particle death
      "play 103 1 1 0 77 1e+09 -1 0 1",     // system death, at the update that ends it
  };
  EXPECT_EQ(plays, expected);
  ASSERT_EQ(liveStubs("hit").size(), 1u);
  // Where the particle met the ground plus its radius; the death where the particle went.
  const Vector3 hit = *liveStubs("hit")[0]->GetPosition();
  const Vector3 died = *liveStubs("die")[0]->GetPosition();
  EXPECT_FLOAT_EQ(hit.z, 0.5f);
  EXPECT_EQ(died, ps->GetParticles()->positions[0]);
  EXPECT_LT(died.z, 0.5f);
  EXPECT_FLOAT_EQ(hit.x, 50.0f);
  EXPECT_EQ(*liveStubs("end")[0]->GetPosition(), Vector3(50, 60, 2.5f));
  EXPECT_EQ(liveStubs("time").size(), 1u);
}

TEST_F(ParticleTest, DefinitionsThatFailToLoad) {
  const std::string kind = block("dummyparticles", "    count 3\n");
  const std::string controller = block("gravitycontroller");
  const std::string emitter = block("pointemitter");
  const std::string longName(32, 'n');
  struct Case {
    const char* name;
    std::string text;
    bool message;  // reported rather than silently refused
  };
  auto withoutKey = [&](const std::string& key) {
    std::string text = system("sys", "", kind, controller, emitter);
    const std::size_t at = text.find("  " + key + " ");
    text.erase(at, text.find('\n', at) - at + 1);
    return text;
  };
  const std::vector<Case> cases = {
      {"two sub-blocks", system("sys", "", kind, controller, ""), false},
      {"four sub-blocks", system("sys", "", kind, controller, emitter + emitter), false},
      {"controller first", system("sys", "", controller, kind, emitter), false},
      {"unknown emitter", system("sys", "", kind, controller, block("hoseemitter")), false},
      {"unknown controller", system("sys", "", kind, block("magnetcontroller"), emitter), false},
      {"kind not plugged in", system("sys", "", block("meshparticles", "    count 3\n"), controller, emitter), false},
      {"no count", system("sys", "", block("dummyparticles"), controller, emitter), false},
      {"count 0", system("sys", "", block("dummyparticles", "    count 0\n"), controller, emitter), true},
      {"count below 0", system("sys", "", block("dummyparticles", "    count -4\n"), controller, emitter), true},
      // Six arrays of this many entries per live system would be gigabytes.
      {"count beyond the limit", system("sys", "", block("dummyparticles", "    count 2000000000\n"), controller, emitter),
       true},
      {"no OnCollision", withoutKey("OnCollision"), false},
      {"no OnParticleDeath", withoutKey("OnParticleDeath"), false},
      {"no OnSystemDeath", withoutKey("OnSystemDeath"), false},
      {"no OnTime", withoutKey("OnTime"), false},
      {"no OnPeriod", withoutKey("OnPeriod"), false},
      {"no OnTimeParticle", withoutKey("OnTimeParticle"), false},
      {"no OnPeriodParticle", withoutKey("OnPeriodParticle"), false},
      {"OnTime without its time", system("sys", "  OnTime x\n", kind, controller, emitter), false},
      {"OnPeriod without variation", system("sys", "  OnPeriod x\n  OnPeriodPeriod 3\n", kind, controller, emitter),
       false},
      // Names longer than their 32-byte fields.
      {"long event name", system("sys", "  OnCollision " + longName + "\n", kind, controller, emitter), true},
      {"long consumer name", system("sys", "  PointConsumer " + longName + "\n", kind, controller, emitter), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.reset();
    openDefinitions(c.text);
    AssertCapture capture;
    EXPECT_FALSE(manager->PrecacheEffect("sys"));
    EXPECT_EQ(capture.count() > 0, c.message);
  }
  // A name of exactly 31 characters fits.
  manager.reset();
  openDefinitions(system("sys", "  OnCollision " + std::string(31, 'n') + "\n", kind, controller, emitter));
  EXPECT_TRUE(manager->PrecacheEffect("sys"));
}

TEST_F(ParticleTest, SampleNamesAreNotHeldToTheEffectNameField) {
  // Only effect names are 32-byte fields; a sample name is a file name of the audio
  // manager's length (the longest a definition's value can hold here).
  const std::string kind = block("dummyparticles", "    count 3\n");
  for (const std::string& name : {"sounds\\" + std::string(23, 'a') + ".wav", "sounds\\" + std::string(243, 'b') + ".wav"}) {
    SCOPED_TRACE(name.size());
    manager.reset();
    backEnd->calls.clear();
    openDefinitions(system("sys", "  OnLaunchSound " + name + "\n  OnPeriodSound " + name + "\n", kind,
                           block("gravitycontroller"), block("pointemitter")));
    AssertCapture capture;
    ASSERT_TRUE(manager->PrecacheEffect("sys"));
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_TRUE(backEnd->called("loadSample3D " + name + " 1"));
  }
}

TEST_F(ParticleTest, PointConsumerFollowsEveryParticle) {
  openDefinitions(still("sys", "  PointConsumer trailer\n", 20, -1, 1) + stubEffect("trailer"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys", Vector3(4, 5, 6));
  ASSERT_EQ(liveStubs("trailer").size(), 1u);
  StubEffect* trailer = liveStubs("trailer")[0];
  EXPECT_EQ(ps->GetEventHandler(), trailer);
  EXPECT_EQ(trailer->GetEventSource(), ps);
  EXPECT_EQ(trailer->GetFollowCount(), 20);
  EXPECT_EQ(trailer->GetFollowPoints(), ps->GetParticles()->GetPositions());
  for (std::int32_t i = 0; i < 20; ++i) EXPECT_EQ(trailer->GetFollowPoints()[i], Vector3(4, 5, 6)) << i;
  manager->DestroyEffect(ps);
  EXPECT_EQ(trailer->GetFollowCount(), 0);
  EXPECT_EQ(trailer->GetFollowPoints(), nullptr);
}

TEST_F(ParticleTest, ResetWithoutRespawnRunsTheSystemOut) {
  // Three particles born at frame 0 expire at frame 2 and wait; no emission until frame 6.
  openDefinitions(still("sys", "  OnParticleDeath die\n  OnSystemDeath end\n  Active_Frames 1\n  Inactive_Frames 5\n",
                        3, 2, 1) +
                  stubEffect("die") + stubEffect("end"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ps->Update());
  Particles* p = ps->GetParticles();
  for (std::int32_t i = 0; i < 3; ++i) ASSERT_EQ(p->GetState(i), ParticleState::RESPAWN);
  EXPECT_EQ(liveStubs("die").size(), 3u);

  ps->Reset(false);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(p->GetState(i), ParticleState::EXPIRED);
  ASSERT_TRUE(ps->Update());  // expired again: a second death event each, then dead
  EXPECT_EQ(liveStubs("die").size(), 6u);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(p->GetState(i), ParticleState::DEAD);
  EXPECT_TRUE(liveStubs("end").empty());
  EXPECT_FALSE(ps->Update());  // no particle left: the system's death
  EXPECT_EQ(liveStubs("end").size(), 1u);
}

TEST_F(ParticleTest, NonRespawningSystemEndsAfterItsLastParticle) {
  openDefinitions(still("forever", "", 2, -1, 1, "    respawn 0\n") + still("brief", "", 2, 3, 1, "    respawn 0\n"));
  ASSERT_TRUE(manager->PrecacheEffect("forever"));
  ASSERT_TRUE(manager->PrecacheEffect("brief"));
  ParticleSystem* forever = createSystem("forever");
  ParticleSystem* brief = createSystem("brief");
  int briefSteps = 0;
  while (brief->Update()) ++briefSteps;
  // Born at 0, expired at 3 and dead then; the update after ends it.
  EXPECT_EQ(briefSteps, 4);
  EXPECT_EQ(brief->GetParticles()->GetLivingParticles(), 0);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(forever->Update());
}

TEST_F(ParticleTest, PausingStopsBirthsAndPeriodsAndUnpausingRebirthsInOrder) {
  openDefinitions(still("sys", "  OnPeriod tick\n  OnPeriodPeriod 1\n  OnPeriodVariation 0\n", 4, 2, 2) +
                  stubEffect("tick"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys");
  Particles* p = ps->GetParticles();
  ASSERT_TRUE(ps->Update());  // 0 and 1 born
  ps->PauseEmitter();
  EXPECT_TRUE(ps->IsEmitterPaused());
  EXPECT_EQ(ps->GetEmitter()->GetEmitted(), 0.0f);
  const std::size_t ticks = liveStubs("tick").size();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ps->Update());
  EXPECT_EQ(liveStubs("tick").size(), ticks);
  // 0 and 1 expired and wait; 2 and 3 never born.
  EXPECT_EQ(p->GetState(0), ParticleState::RESPAWN);
  EXPECT_EQ(p->GetState(2), ParticleState::FREE);
  ps->UnpauseEmitter();
  EXPECT_EQ(p->GetState(0), ParticleState::FREE);
  EXPECT_EQ(p->GetState(1), ParticleState::FREE);
  ASSERT_TRUE(ps->Update());  // the running count starts again: two births, from index 0
  EXPECT_EQ(bornCount(p), 2);
  EXPECT_EQ(p->GetState(0), ParticleState::ALIVE);
  EXPECT_EQ(p->GetState(1), ParticleState::ALIVE);
  EXPECT_GT(liveStubs("tick").size(), ticks);
}

TEST_F(ParticleTest, PausedSystemWithOnlyUnbornParticlesLeftEnds) {
  // One particle dies for good; paused, the other three never get born: nothing is left.
  openDefinitions(still("sys", "", 4, 1, 4, "    respawn 0\n"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys");
  ASSERT_TRUE(ps->Update());  // 0 born
  ps->PauseEmitter();
  ASSERT_TRUE(ps->Update());  // 0 expires and dies
  EXPECT_EQ(ps->GetParticles()->GetLivingParticles(), 3);
  EXPECT_FALSE(ps->Update());
}

TEST_F(ParticleTest, ManagerDestroysTheSystemItHasRunOut) {
  openDefinitions(still("sys", "", 1, 1, 1, "    respawn 0\n"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  std::vector<std::uint32_t> gone;
  ParticleSystem* ps = createSystem("sys", Vector3(0, 0, 0), nullptr, LogDestroyed, 42);
  ASSERT_NE(ps, nullptr);
  for (int i = 0; i < 5; ++i) manager->Update();
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
  EXPECT_NE(std::find(g_stubLog.begin(), g_stubLog.end(), "callback 42"), g_stubLog.end());
}

TEST_F(ParticleTest, AnEventThatDestroysItsOwnSystemEndsTheStep) {
  // Its particle-death event makes another instance of itself; the limit of one destroys the
  // farthest instance, which is the one firing the event.
  openDefinitions(still("self", "  OnParticleDeath self\n  MaxInstances 1\n  AbortTechnique 1\n", 3, 1, 1));
  ASSERT_TRUE(manager->PrecacheEffect("self"));
  ParticleSystem* first = createSystem("self", Vector3(0, 0, 0), nullptr, LogDestroyed, 1);
  ASSERT_NE(first, nullptr);
  manager->Update();  // births
  manager->Update();  // expiry: the first death event replaces the system
  EXPECT_FALSE(liveTagged(1));  // the replacement, made by the event, has user value 0
  EXPECT_EQ(manager->GetLiveEffectCount(), 1u);
  EXPECT_NE(std::find(g_stubLog.begin(), g_stubLog.end(), "callback 1"), g_stubLog.end());
  for (int i = 0; i < 10; ++i) manager->Update();
  EXPECT_EQ(manager->GetLiveEffectCount(), 1u);
}

}  // namespace particle_system_test
