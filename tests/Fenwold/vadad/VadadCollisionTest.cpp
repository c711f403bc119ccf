// The player machine's collision gathering: the plane's contacts, dummies and response, and
// the walker's ground, walls and walkable planes.
#include "Fenwold/vadad/VadadGroundContact.h"
#include "Fenwold/vadad/VadadPlaneCollision.h"

#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/NullTree.h"

#include <gtest/gtest.h>

namespace vadad_collision_test {

namespace {

using testing_support::AssertCapture;

// Flat ground at a fixed height.
class FlatTree : public testing_support::NullTree {
 public:
  explicit FlatTree(float h) : height(h) {}
  float getGroundHeight(const Vector3*, std::uint32_t, Vector3* normal) override {
    if (normal) *normal = Vector3{0.0f, 0.0f, 1.0f};
    return height;
  }
  float height;
};

class VadadCollisionTest : public ::testing::Test {
 protected:
  void SetUp() override { resetProjData(); }
  void TearDown() override { resetProjData(); }
};

void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(VadadCollisionTest, UpwardNormalIsWalkableForBothAndSideNormalIsAWallOrASlideSource) {
  CVadadPlaneCollision plane;
  Vector3 out;
  EXPECT_FALSE(plane.walkableNormal(&out));
  EXPECT_FALSE(plane.meanNormal(&out));
  plane.addCollision(7, Vector3{0.0f, 0.0f, 1.0f}, 0);
  plane.addCollision(8, Vector3{1.0f, 0.0f, 0.0f}, 0);
  ASSERT_TRUE(plane.walkableNormal(&out));
  expectNear(out, Vector3{0.0f, 0.0f, 1.0f});  // the side normal does not face up
  ASSERT_TRUE(plane.meanNormal(&out));
  expectNear(out, Vector3{0.5f, 0.0f, 0.5f});

  CVadadGroundContact ground;
  ground.addCollision(7, Vector3{0.0f, 0.0f, 10.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{}, 0.0f);
  ground.addCollision(8, Vector3{10.0f, 0.0f, 50.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0, Vector3{}, 0.0f);
  ground.process(Vector3{0.0f, 0.0f, 50.0f}, 33);
  EXPECT_EQ(ground.getState(), 1);
  EXPECT_EQ(ground.getStandOn(), 7u);
  EXPECT_FLOAT_EQ(ground.getHeight(), 10.0f);
  EXPECT_EQ(ground.getNumWalkable(), 1);
  EXPECT_TRUE(ground.isBlocked());
  expectNear(ground.getWallNormal(), Vector3{1.0f, 0.0f, 0.0f});
  EXPECT_EQ(ground.getClock(), 33u);
}

// The sides the machine touched hold its next step back, whichever way round the reporter
// gave the normal: a step into a side stops at it or slides along it, a step away or along
// is kept whole, height is left alone; in a corner neither side is entered.
TEST_F(VadadCollisionTest, TouchedSidesHoldTheStepBackFromTheObject) {
  const Vector3 machine{0.0f, 0.0f, 50.0f};
  struct Case {
    const char* what;
    Vector3 normal;  // as reported; the object lies on the +x side of the machine
    Vector3 step;
    Vector3 kept;
  };
  const Case cases[] = {
      {"straight in", Vector3{-1.0f, 0.0f, 0.0f}, Vector3{2.0f, 0.0f, -1.0f}, Vector3{0.0f, 0.0f, -1.0f}},
      {"straight in, normal the other way", Vector3{1.0f, 0.0f, 0.0f}, Vector3{2.0f, 0.0f, 0.0f}, Vector3{}},
      {"aslant: slides along", Vector3{-1.0f, 0.0f, 0.0f}, Vector3{2.0f, 3.0f, 0.0f}, Vector3{0.0f, 3.0f, 0.0f}},
      {"away", Vector3{-1.0f, 0.0f, 0.0f}, Vector3{-2.0f, 1.0f, 0.0f}, Vector3{-2.0f, 1.0f, 0.0f}},
      {"a low sloping side", Vector3{-0.6f, 0.0f, -0.8f}, Vector3{2.0f, 0.0f, 0.0f}, Vector3{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVadadGroundContact ground;
    ground.setSizes(20.0f, 56.0f);
    ground.addCollision(9, Vector3{20.0f, 0.0f, 60.0f}, c.normal, 0, Vector3{}, 0.0f);
    ground.process(machine, 33);
    EXPECT_EQ(ground.getNumSides(), 1);
    expectNear(ground.keepOutside(c.step), c.kept);
  }

  // A corner: a side ahead and one to the left; a step into both goes nowhere level.
  CVadadGroundContact corner;
  corner.addCollision(9, Vector3{20.0f, 0.0f, 60.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0, Vector3{}, 0.0f);
  corner.addCollision(10, Vector3{0.0f, 20.0f, 60.0f}, Vector3{0.0f, -1.0f, 0.0f}, 0, Vector3{}, 0.0f);
  corner.process(machine, 33);
  expectNear(corner.keepOutside(Vector3{2.0f, 2.0f, 0.0f}), Vector3{});
  expectNear(corner.keepOutside(Vector3{-2.0f, 2.0f, 0.0f}), Vector3{-2.0f, 0.0f, 0.0f});

  // Ground under the machine is no side, and a step with nothing touched is kept whole; the
  // next processing forgets the sides of the last.
  CVadadGroundContact open;
  open.addCollision(7, Vector3{0.0f, 0.0f, 10.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{}, 0.0f);
  open.process(machine, 33);
  EXPECT_EQ(open.getNumSides(), 0);
  expectNear(open.keepOutside(Vector3{2.0f, 3.0f, 0.0f}), Vector3{2.0f, 3.0f, 0.0f});
  corner.clearContacts();
  corner.process(machine, 33);
  expectNear(corner.keepOutside(Vector3{2.0f, 2.0f, 0.0f}), Vector3{2.0f, 2.0f, 0.0f});
}

TEST_F(VadadCollisionTest, WithoutObjectsTheGroundIsTheTerrain) {
  CVadadGroundContact ground;
  ground.setTerrainHeight(120.0f);
  ground.setTerrainNormal(Vector3{0.0f, 0.6f, 0.8f});
  ground.process(Vector3{0.0f, 0.0f, 200.0f}, 30);
  EXPECT_EQ(ground.getState(), 0);
  EXPECT_EQ(ground.getStandOn(), 0u);
  EXPECT_FLOAT_EQ(ground.getHeight(), 120.0f);
  expectNear(ground.getNormal(), Vector3{0.0f, 0.6f, 0.8f});
  Vector3 n;
  EXPECT_FALSE(ground.surfaceTest(Vector3{1.0f, 0.0f, 0.0f}, &n));
}

TEST_F(VadadCollisionTest, SlidesAlongASideContactInTheDirectionOfTravel) {
  FlatTree tree(-1000.0f);
  getProjData()->setTree(&tree);
  CVadadPlaneCollision plane;
  plane.addOffset(Vector3{0.0f, 0.0f, 0.0f});
  CPhysicsParticle body;
  // A wall whose normal faces along -x while the plane flies into it along +x and +y.
  plane.addCollision(1, Vector3{-1.0f, 0.0f, 0.0f}, 1);
  Vector3 n, p;
  bool recovering = false, flagged = false;
  const Vector3 v{3.0f, 4.0f, 0.0f};
  body.velocity = v;
  ASSERT_TRUE(plane.respond(&body, Vector3{0.0f, 0.0f, 100.0f}, v, &n, Matrix3x3(), false, &p, &recovering, &flagged));
  EXPECT_TRUE(flagged);
  EXPECT_TRUE(recovering);  // no dummy went under: the mean normal answers
  expectNear(n, Vector3{-1.0f, 0.0f, 0.0f});
}

TEST_F(VadadCollisionTest, AWedgedPlaneBouncesBack) {
  FlatTree tree(-1000.0f);
  getProjData()->setTree(&tree);
  CVadadPlaneCollision plane;
  CPhysicsParticle body;
  // A wall first (the slide source), then a floor and a ceiling: no slide clears all three.
  plane.addCollision(1, Vector3{-1.0f, 0.0f, 0.0f}, 0);
  plane.addCollision(2, Vector3{0.0f, 0.0f, 1.0f}, 0);
  plane.addCollision(3, Vector3{0.0f, 0.0f, -1.0f}, 0);
  plane.addCollision(4, Vector3{0.0f, -1.0f, 0.0f}, 0);
  const Vector3 v{10.0f, 20.0f, 30.0f};
  Vector3 n, p;
  bool recovering = false, flagged = false;
  ASSERT_TRUE(plane.respond(&body, Vector3{}, v, &n, Matrix3x3(), false, &p, &recovering, &flagged));
  expectNear(body.velocity, Vector3{-8.0f, -14.0f, -27.0f});
  EXPECT_FALSE(recovering);
}

TEST_F(VadadCollisionTest, ADummyBelowTheGroundGivesItsPointAndTheGroundNormal) {
  FlatTree tree(50.0f);
  getProjData()->setTree(&tree);
  CVadadPlaneCollision plane;
  plane.addOffset(Vector3{0.0f, 0.0f, 100.0f});
  plane.addOffset(Vector3{0.0f, 0.0f, -100.0f});
  Vector3 n, p;
  ASSERT_TRUE(plane.offsetsBelowGround(Vector3{10.0f, 0.0f, 120.0f}, Matrix3x3(), &n, &p));
  expectNear(p, Vector3{10.0f, 0.0f, 20.0f});
  expectNear(n, Vector3{0.0f, 0.0f, 1.0f});
  EXPECT_FALSE(plane.offsetsBelowGround(Vector3{10.0f, 0.0f, 200.0f}, Matrix3x3(), &n, &p));

  // A dive into the ground with nothing gathered bounces off it.
  CPhysicsParticle body;
  body.tangentialFactor = body.bounceFactor = 1.0f;
  bool recovering = false, flagged = false;
  const Vector3 v{0.0f, 0.0f, -40.0f};
  EXPECT_TRUE(plane.respond(&body, Vector3{0.0f, 0.0f, 120.0f}, v, &n, Matrix3x3(), false, &p, &recovering, &flagged));
  EXPECT_NEAR(body.velocity.z, 40.0f, 1e-4f);
}

TEST_F(VadadCollisionTest, ListsRefuseTheirExtraEntryWithItsMessage) {
  AssertCapture capture;
  CVadadPlaneCollision plane;
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(plane.addOffset(Vector3{static_cast<float>(i), 0.0f, 0.0f}));
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_FALSE(plane.addOffset(Vector3{99.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(capture.sawMessage("Too many collision dummies found"));
  EXPECT_EQ(plane.getNumOffsets(), 9);
  EXPECT_FLOAT_EQ(plane.getOffset(8).x, 8.0f);

  capture.clear();
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(plane.addCollision(i, Vector3{0.0f, 0.0f, 1.0f}, 0));
  EXPECT_FALSE(plane.addCollision(200, Vector3{0.0f, 0.0f, 1.0f}, 0));
  EXPECT_TRUE(capture.sawExpression("this->NumCollisions<MAX_NUM_SIMULTANEOUS_COLLISIONS"));
  EXPECT_EQ(plane.getNumCommitted(), 200);
  plane.beginGathering();
  EXPECT_EQ(plane.getNumCollisions(), 0);
  EXPECT_EQ(plane.getNumCommitted(), 200);  // read until the frame clears it
  plane.clearCommitted();
  EXPECT_EQ(plane.getNumCommitted(), 0);

  capture.clear();
  CVadadGroundContact ground;
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(ground.addCollision(i, Vector3{}, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{}, 0.0f));
  EXPECT_FALSE(ground.addCollision(100, Vector3{}, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{}, 0.0f));
  EXPECT_TRUE(capture.sawExpression("this->NumCollisions < MAX_NUM_SIMULTANEOUS_COLLISIONS"));
  capture.clear();
  ground.process(Vector3{}, 30);  // 100 walkable planes: only 20 support points are kept
  EXPECT_TRUE(capture.sawExpression("this->NumSavedWalkablePoints < MAX_NUM_WALKABLE_PLANES"));
  EXPECT_EQ(ground.getState(), 1);
}

TEST_F(VadadCollisionTest, HullContactsAreAveragedAndWallsMoveTheSupportInward) {
  CVadadGroundContact ground;
  ground.setSizes(10.0f, 10.0f);
  // A hull touched at two points beside the machine, and a ledge to stand on.
  ground.addCollision(5, Vector3{20.0f, -2.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0x81000009, Vector3{}, 0.0f);
  ground.addCollision(5, Vector3{20.0f, 2.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0x81000009, Vector3{}, 0.0f);
  ground.addCollision(6, Vector3{0.0f, 10.0f, 40.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{1.0f, 2.0f, 0.0f}, 0.0f);
  ground.process(Vector3{0.0f, 0.0f, 40.0f}, 30);
  EXPECT_EQ(ground.getNumWalls(), 2);
  EXPECT_EQ(ground.getState(), 1);
  EXPECT_FLOAT_EQ(ground.getHeight(), 40.0f);
  expectNear(ground.getCarriedVelocity(), Vector3{1.0f, 2.0f, 0.0f});
  // The machine rides from where it stands, at the ledge's height.
  expectNear(ground.getLocalContactPoint(), Vector3{0.0f, 0.0f, 40.0f});
  Vector3 n, along;
  ASSERT_TRUE(ground.surfaceTest(Vector3{1.0f, 0.0f, -1.0f}, &n, &along));
  expectNear(along, Vector3{1.0f, 0.0f, 0.0f});
}

// The walker stands only on what it touches under itself: a walkable contact reported far
// beyond its own size (another object's point across the level) is not ground, and the
// machine does not ride that object; one within its size is.
TEST_F(VadadCollisionTest, AWalkableContactBeyondTheMachinesSizeIsNotStoodOn) {
  struct Case {
    const char* what;
    Vector3 point;
    bool stoodOn;
  };
  const Case cases[] = {
      {"under it", Vector3{5.0f, -5.0f, 30.0f}, true},
      {"at its side", Vector3{0.0f, 25.0f, 30.0f}, true},
      {"across the level", Vector3{1100.0f, -880.0f, 0.0f}, false},
      {"just out of reach", Vector3{0.0f, 31.0f, 30.0f}, false},
  };
  for (const Case& c : cases) {
    CVadadGroundContact ground;
    ground.setSizes(10.0f, 20.0f);
    ground.addCollision(9, c.point, Vector3{0.0f, 0.0f, 1.0f}, 0, Vector3{}, 0.0f);
    ground.process(Vector3{0.0f, 0.0f, 40.0f}, 30);
    EXPECT_EQ(ground.getState(), c.stoodOn ? 1 : 0) << c.what;
    EXPECT_EQ(ground.getStandOn(), c.stoodOn ? 9u : 0u) << c.what;
  }
}

// A unit driving into the machine from its side touches it with its front, which may slope
// enough to be walkable: that is a push, not ground, and the machine neither stands on it nor
// rides it. The same contact from an object standing still or moving off, or from one under
// the machine (a raft it stands on), is ground; and riding keeps the machine where it stands,
// not at the contact's point.
TEST_F(VadadCollisionTest, AUnitDrivingIntoTheMachineFromItsSideIsNotGround) {
  struct Case {
    const char* what;
    Vector3 point;
    Vector3 velocity;  // the other object's, world units a step
    bool stoodOn;
  };
  const Case cases[] = {
      {"beside it, driving into it", Vector3{-25.0f, 0.0f, 42.0f}, Vector3{48.0f, 0.0f, 0.0f}, false},
      {"beside it, driving in aslant", Vector3{0.0f, 25.0f, 42.0f}, Vector3{20.0f, -30.0f, 0.0f}, false},
      {"beside it, standing still", Vector3{-25.0f, 0.0f, 42.0f}, Vector3{}, true},
      {"beside it, driving away", Vector3{-25.0f, 0.0f, 42.0f}, Vector3{-48.0f, 0.0f, 0.0f}, true},
      {"under it, driving on", Vector3{-6.0f, 4.0f, 39.0f}, Vector3{48.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    CVadadGroundContact ground;
    ground.setSizes(20.0f, 56.0f);
    ground.addCollision(9, c.point, Vector3{0.0f, 0.6f, 0.8f}, 0, c.velocity, 0.0f);
    ground.process(Vector3{0.0f, 0.0f, 40.0f}, 33);
    EXPECT_EQ(ground.getStandOn(), c.stoodOn ? 9u : 0u) << c.what;
    if (!c.stoodOn) continue;
    EXPECT_FLOAT_EQ(ground.getHeight(), c.point.z) << c.what;
    expectNear(ground.getLocalContactPoint(), Vector3{0.0f, 0.0f, c.point.z});
  }
}

}  // namespace

}  // namespace vadad_collision_test
