// Controllers: motion, ground collisions with bounces and events, expiry, attraction and
// the wrapping box.
#include "ParticleFixture.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace particle_controller_test {

// Fixture for testing one controller at a time on particles whose state is set by hand. A test
// builds a system with make, which runs the first Update so that the particles are born, then
// overwrites position and velocity with place and steps the system. Results are read from the
// particle arrays, from the stub kind's log of calls and from the live stub effects that the
// collision and death events create.
class ParticleControllerTest : public ParticleTest {
 protected:
  // count particles of the stub kind (collision radius given), all born at the first
  // update at the system's position with no speed; then the test places them.
  ParticleSystem* make(const std::string& controller, int count = 1, int lifespan = -1, float radius = 0.0f,
                       const std::string& keys = "") {
    // Starting afresh lets a test call make repeatedly in a loop with the same effect names, but
    // it also ends the systems from earlier calls.
    manager.reset();
    openDefinitions(system("sys", keys,
                           block("spriteparticles", "    count " + std::to_string(count) + "\n    lifespan " +
                                                        std::to_string(lifespan) + "\n    radius " +
                                                        std::to_string(radius) + "\n"),
                           controller, block("pointemitter", "    power 0\n    variation 0\n")) +
                    stubEffect("hit") + stubEffect("die"));
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a pointer can't do.
    EXPECT_TRUE(manager->PrecacheEffect("sys"));
    ParticleSystem* ps = createSystem("sys", Vector3(500, 500, 1000));
    // This is the birth step. Tests must place particles after it, or the birth would overwrite
    // what they set.
    EXPECT_TRUE(ps->Update());
    particles = ps->GetParticles();
    return ps;
  }
  // Sets just the current position and velocity; the next Update moves the particle from there.
  void place(std::int32_t i, const Vector3& p, const Vector3& v) {
    particles->positions[i] = p;
    particles->velocities[i] = v;
  }
  // A 10 x 10 map of 100-unit cells at height h.
  static void flatGround(std::uint16_t h) {
    // Ten cells of 100 units cover 0 to 1000 on both axes, so a particle at (150, 150) stands in
    // cell (1, 1).
    auto map = std::make_unique<CAIMap>(10);
    for (std::uint32_t x = 0; x < 10; ++x)
      for (std::uint32_t y = 0; y < 10; ++y) map->setCell(x, y, h);
    // Ownership of the map passes to the world manager.
    getWorldMgr()->setAIMap(std::move(map));
  }
  // Valid once particles is set, and it relies on the definitions here using spriteparticles,
  // which the fixture maps to the stub kind.
  StubParticles* stub() { return static_cast<StubParticles*>(particles); }

  // Borrowed from the system that make created last; the next make destroys that system and
  // replaces the pointer.
  Particles* particles = nullptr;
};

TEST_F(ParticleControllerTest, GravityAddsToTheVelocityAndTheSystemVelocityToTheStep) {
  for (const char* kind : {"gravitycontroller", "gravitycontrollernocollision"}) {
    SCOPED_TRACE(kind);
    ParticleSystem* ps = make(block(kind));
    const Vector3 sv(0.5f, 0.25f, 0.0f);
    // The system's velocity is added to the step but not stored in the particle, so the expected
    // particle velocity below doesn't contain it.
    ps->SetVelocity(&sv);
    place(0, Vector3(500, 500, 1000), Vector3(2, 0, 0));
    Vector3 expected(500, 500, 1000);
    // Gravity by default takes 1 from z per step, and the velocity changes before the move. After
    // step 1 the velocity is (2, 0, -1) and the position (502.5, 500.25, 999). These sums are
    // exact in floats, so plain equality works.
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(ps->Update());
      const Vector3 v(2, 0, -static_cast<float>(step));
      expected = expected + sv + v;
      EXPECT_EQ(particles->velocities[0], v);
      EXPECT_EQ(particles->positions[0], expected);
    }
  }
}

TEST_F(ParticleControllerTest, DampeningScalesTheVelocityEveryStep) {
  for (const char* kind : {"gravitycontroller", "gravitycontrollernocollision", "attractioncontroller"}) {
    SCOPED_TRACE(kind);
    // No gravity and no attracting power: only the dampening acts.
    ParticleSystem* ps = make(block(kind, "    gravity 0, 0, 0\n    dampening 50\n    power 0\n"));
    place(0, Vector3(600, 500, 1000), Vector3(16, 0, 0));
    // A dampening of 50 keeps half the speed per step, so 16 becomes 8, then 4, then 2.
    for (float speed : {8.0f, 4.0f, 2.0f}) {
      ASSERT_TRUE(ps->Update());
      EXPECT_FLOAT_EQ(particles->velocities[0].x, speed);
    }
  }
}

TEST_F(ParticleControllerTest, BounceReflectsAndDampensAndRestsOnTheGround) {
  // Ground at 20 plus the radius of 1.5 puts the resting height of the particle's centre at 21.5.
  flatGround(20);
  ParticleSystem* ps =
      make(block("gravitycontroller", "    collision_dampening 50\n    collision_zdampening 50\n"), 1, -1, 1.5f,
           "  OnCollision hit\n");
  // Falling at 7, gravity makes it 8, and the step takes it below 21.5.
  place(0, Vector3(150, 150, 24), Vector3(0, 0, -7));
  ASSERT_TRUE(ps->Update());
  // The step would end at 24 - 8 = 16, so it hits. The speed of 8 is turned upwards and z takes
  // both dampenings: 8 * 0.5 * 0.5 = 2.
  EXPECT_EQ(particles->velocities[0], Vector3(0, 0, 2));
  EXPECT_EQ(particles->positions[0], Vector3(150, 150, 21.5f));
  EXPECT_EQ(stub()->log, std::vector<std::string>{"bounce 0"});
  ASSERT_EQ(liveStubs("hit").size(), 1u);
  // The event is placed at the corrected height of 21.5, not at the 16 the step reached.
  EXPECT_EQ(*liveStubs("hit")[0]->GetPosition(), Vector3(150, 150, 21.5f));
  EXPECT_EQ(particles->GetState(0), ParticleState::ALIVE);
}

TEST_F(ParticleControllerTest, OnlyTheFirstOfARunOfCollisionsFiresTheEvent) {
  ParticleSystem* ps = make(block("gravitycontroller", "    gravity 0, 0, 0\n"), 3, -1, 0.0f, "  OnCollision hit\n");
  // With no gravity and no speed the particles stay where they are put, 5 below the ground, so all
  // three collide in the same Update.
  for (std::int32_t i = 0; i < 3; ++i) place(i, Vector3(100.0f * i, 0, -5), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  EXPECT_EQ(liveStubs("hit").size(), 1u);
  // An x of 0 identifies particle 0: the first in index order fires and the two after it are
  // silent.
  EXPECT_EQ(liveStubs("hit")[0]->GetPosition()->x, 0.0f);
  // The flag lasts between steps: 0 hits again silently; 1 above the ground ends the run, 2 fires.
  for (std::int32_t i = 0; i < 3; ++i) place(i, Vector3(100.0f * i, 0, i == 1 ? 50.0f : -5.0f), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  ASSERT_EQ(liveStubs("hit").size(), 2u);
  // The new stub is at x = 200, so it came from particle 2. Particle 0 belonged to the run carried
  // over from the step before.
  EXPECT_EQ(liveStubs("hit")[1]->GetPosition()->x, 200.0f);
}

TEST_F(ParticleControllerTest, KillOnCollisionFiresBothEventsAndWaitsForRebirth) {
  // One active frame is used up by the birth step. The emitter is then idle for nine, so the
  // killed particle can be seen waiting in RESPAWN instead of being reborn at once.
  ParticleSystem* ps = make(block("gravitycontroller", "    kill_on_collision 1\n    gravity 0, 0, 0\n"), 2, -1, 0.0f,
                            "  OnCollision hit\n  OnParticleDeath die\n  Active_Frames 1\n  Inactive_Frames 9\n");
  place(0, Vector3(10, 10, -1), Vector3(0, 0, 0));
  place(1, Vector3(20, 10, 30), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  EXPECT_EQ(particles->GetState(0), ParticleState::RESPAWN);
  EXPECT_EQ(particles->GetState(1), ParticleState::ALIVE);
  EXPECT_EQ(liveStubs("hit").size(), 1u);
  ASSERT_EQ(liveStubs("die").size(), 1u);
  // The death event keeps the height of -1 where the particle was found; a killing hit doesn't
  // lift it to the ground as a bounce does.
  EXPECT_EQ(*liveStubs("die")[0]->GetPosition(), Vector3(10, 10, -1));
  // A killing hit calls no OnRespawn.
  EXPECT_TRUE(stub()->log.empty());
}

TEST_F(ParticleControllerTest, ExpiryFiresDeathAndRespawnsOrKills) {
  // The last field says whether the expiry should reach the particle kind's OnRespawn, which the
  // stub writes to its log.
  struct Case {
    const char* name;
    std::string controller;
    std::int32_t state;
    bool onRespawn;
  };
  const Case cases[] = {
      {"gravity", block("gravitycontroller"), ParticleState::RESPAWN, true},
      {"no collision", block("gravitycontrollernocollision"), ParticleState::RESPAWN, true},
      {"wrapping", block("wrappingspacecontroller"), ParticleState::RESPAWN, true},
      {"attraction", block("attractioncontroller"), ParticleState::RESPAWN, false},
      {"gravity, no respawn", block("gravitycontroller", "    respawn 0\n"), ParticleState::DEAD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A lifespan of 1 makes the particle expire in the Update after its birth. The single active
    // frame again keeps it from being reborn before its state is read.
    ParticleSystem* ps = make(c.controller, 1, 1, 0.0f, "  OnParticleDeath die\n  Active_Frames 1\n  Inactive_Frames 5\n");
    // High above the ground, so the death event comes from expiry and not from a collision.
    place(0, Vector3(300, 300, 500), Vector3(0, 0, 0));
    ASSERT_TRUE(ps->Update());
    EXPECT_EQ(particles->GetState(0), c.state);
    EXPECT_EQ(liveStubs("die").size(), 1u);
    // The attraction controller sets RESPAWN without calling OnRespawn, and a particle that dies
    // for good doesn't get the call either; in both cases the log stays empty.
    EXPECT_EQ(stub()->log.size(), c.onRespawn ? 1u : 0u);
  }
}

TEST_F(ParticleControllerTest, AttractionPullsTowardsItsPointButNotOnIt) {
  ParticleSystem* ps = make(block("attractioncontroller", "    position 10, 0, 0\n    power 8\n    falloff 1\n    cutoff 2\n"), 2);
  // The point is at the system's position plus (10, 0, 0), not turned by its orientation.
  place(0, Vector3(510, 500, 1000), Vector3(1, 2, 3));
  place(1, Vector3(510, 500, 1004), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  // Particle 0 lies exactly on the point, where there is no direction to pull in, so it simply
  // moves on by its own velocity.
  EXPECT_EQ(particles->velocities[0], Vector3(1, 2, 3));
  EXPECT_EQ(particles->positions[0], Vector3(511, 502, 1003));
  // 4 away: pulled down by power / 4^2 = 0.5.
  EXPECT_NEAR(particles->velocities[1].z, -0.5f, 1e-5f);
  // The new velocity acts in the same step: 1004 - 0.5 = 1003.5.
  EXPECT_NEAR(particles->positions[1].z, 1003.5f, 1e-3f);
  // Within the cutoff the pull is that of the cutoff distance: 8 / 2^2.
  place(1, Vector3(510, 500, 1001), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  // At a distance of 1 the plain formula would give 8; the cutoff of 2 holds the pull to 2.
  EXPECT_NEAR(particles->velocities[1].z, -2.0f, 1e-5f);
}

TEST_F(ParticleControllerTest, WrappingBoxKeepsParticlesAroundTheCamera) {
  // The box is centred on the camera, so the expected positions below are worked out from this
  // point.
  Scene.cameraPosition = Vector3(1000, 2000, 300);
  struct Case {
    const char* name;
    std::string keys;
    Vector3 start, velocity, expected;
  };
  const float far = 1e30f;
  // The default box is 100 wide, 50 to either side. A step to 1051 passes 1050 and returns at 951.
  // With z 40 the lower edge is 280, so 279 goes to 319. With y 10 the range is 1995 to 2005, so
  // 2047 moves back five boxes to 1997.
  const Case cases[] = {
      {"right edge to left", "", Vector3(1050, 2000, 300), Vector3(1, 0, 0), Vector3(951, 2000, 300)},
      {"below to above", "    z 40\n", Vector3(1000, 2000, 281), Vector3(0, 0, -2), Vector3(1000, 2000, 319)},
      {"several boxes away", "    y 10\n", Vector3(1000, 2047, 300), Vector3(0, 0, 0), Vector3(1000, 1997, 300)},
      // A box of no size or less never wraps that axis.
      {"zero box", "    x 0\n", Vector3(5000, 2000, 300), Vector3(1, 0, 0), Vector3(5001, 2000, 300)},
      {"negative box", "    x -100\n", Vector3(5000, 2000, 300), Vector3(1, 0, 0), Vector3(5001, 2000, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystem* ps = make(block("wrappingspacecontroller", c.keys));
    place(0, c.start, c.velocity);
    ASSERT_TRUE(ps->Update());
    EXPECT_NEAR(particles->positions[0].x, c.expected.x, 1e-3f);
    EXPECT_NEAR(particles->positions[0].y, c.expected.y, 1e-3f);
    EXPECT_NEAR(particles->positions[0].z, c.expected.z, 1e-3f);
  }
  // Very far away, where adding a box no longer changes the value: still in the box, at once.
  ParticleSystem* ps = make(block("wrappingspacecontroller"));
  // At 1e30 a float's steps are far larger than the box, so taking off one box at a time would
  // make no progress.
  place(0, Vector3(far, -far, 300), Vector3(0, 0, 0));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ps->Update());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Which spot in the box it lands on is lost in rounding, so being within half a box of the
  // camera is what can be checked.
  EXPECT_LE(std::fabs(particles->positions[0].x - 1000.0f), 50.0f);
  EXPECT_LE(std::fabs(particles->positions[0].y - 2000.0f), 50.0f);
}

TEST_F(ParticleControllerTest, WrappingWobblesByIndexAndPhase) {
  // With the camera at the origin, offsets of at most 2 stay well inside the box and no wrapping
  // disturbs the result.
  Scene.cameraPosition = Vector3(0, 0, 0);
  ParticleSystem* ps = make(block("wrappingspacecontroller",
                                  "    wobblefreq 0.5\n    wobblevariation 0.25\n    wobbleamp 2\n"),
                            2);
  for (std::int32_t i = 0; i < 2; ++i) place(i, Vector3(0, 0, 0), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  // The birth step already advanced the phase to 0.5; particle i moves by sin(i * 0.25 + 0.5)
  // in x and sin((2 - i) * 0.25 + 0.5) in y, times 2.
  EXPECT_NEAR(particles->positions[0].x, std::sin(0.5f) * 2.0f, 1e-5f);
  // The 2 in (2 - i) is the particle count. Particle 0 gets 2 * 0.25 + 0.5 = 1.0 here; particle 1
  // gets 0.25 + 0.5 = 0.75 on both axes.
  EXPECT_NEAR(particles->positions[0].y, std::sin(1.0f) * 2.0f, 1e-5f);
  EXPECT_NEAR(particles->positions[1].x, std::sin(0.75f) * 2.0f, 1e-5f);
  EXPECT_NEAR(particles->positions[1].y, std::sin(0.75f) * 2.0f, 1e-5f);
  // The phase moves on after it has been used: 0.5 served this step, and 1.0 is ready for the
  // next.
  EXPECT_FLOAT_EQ(static_cast<WrappingController*>(ps->GetController())->GetPhase(), 1.0f);
}

TEST_F(ParticleControllerTest, CollisionPlaneRisesWithTheFountain) {
  // Built by hand because make uses a point emitter, and this test needs the fountain's emission
  // height.
  manager.reset();
  openDefinitions(system("sys", "  OnCollision hit\n",
                         block("spriteparticles", "    count 1\n"),
                         block("gravitycontroller", "    gravity 0, 0, 0\n    collision_plane 5\n"),
                         block("fountainemitter", "    power 0\n    variation 0\n    spread 0\n")) +
                  stubEffect("hit"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys", Vector3(50, 50, 100));
  // The first Update must come before the placing: it emits at height 100, which sets the
  // collision plane to 100 + 5 = 105.
  ASSERT_TRUE(ps->Update());
  particles = ps->GetParticles();
  // The plane is 5 above the fountain's last emission height: 104 is below it.
  place(0, Vector3(50, 50, 104), Vector3(0, 0, 0));
  ASSERT_TRUE(ps->Update());
  ASSERT_EQ(liveStubs("hit").size(), 1u);
  // The particle is lifted from 104 to the plane itself, so the plane takes the place of the
  // ground far below.
  EXPECT_EQ(particles->positions[0].z, 105.0f);
}

}  // namespace particle_controller_test
