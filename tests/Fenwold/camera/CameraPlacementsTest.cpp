// The walking placements and the routines they share (ground, water, aim), the path and
// chase views, contact sorting, and that a camera step allocates nothing.
#include "CameraFixture.h"

#include "Fenwold/camera/GameCameraPlacements.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/InertGameObject.h"
#include "ai/PathMgr.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

// ---- allocation counter: every allocation of the program while counting is on ----
namespace {
// Two hooks support the tests below: replaced allocation functions that count while g_counting is
// on, and a ground function whose answer each test can script. The placement tests build a camera
// history by hand and call the routines directly, while the others run whole camera steps through
// the fixture. Both hooks are shared by the whole program, so a test that sets one has to set it
// back.
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Kept out of line: inlined where a container allocates and frees, GCC pairs malloc with a
// delete (or free with a new) and warns of a mismatch between these replacements.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (g_counting) ++g_allocations;
  // malloc(0) may return null, which operator new must not do on success, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The nothrow forms are counted too but hand a failed malloc back as null instead of throwing.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_allocations;
  return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_allocations;
  return std::malloc(size ? size : 1);
}
// All the forms above take their memory from malloc, so each delete form must give it back with
// free. The sized forms ignore the size.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// ---- the ground under the camera, scripted per test ----
namespace {
std::function<float(float, float, Vector3*)> g_ground;
}  // namespace

// The ground the camera code sees in this test program. The upright normal is written first, so a
// script that returns only a height leaves a valid normal behind. With no script the height is -1,
// which the ground test treats as off the map, and there the camera is only kept at 119 or higher.
float cameraGroundHeight(float x, float y, Vector3* outNormal) {
  if (outNormal) *outNormal = Vector3(0.0f, 0.0f, 1.0f);
  return g_ground ? g_ground(x, y, outNormal) : -1.0f;
}

namespace camera_placements_test {

namespace {

// A game object of any type id, to be handed to the camera as a contact. Its position is the
// origin raised to surface, which for a water object is the height of the water.
class KindOf : public CInertGameObject {
 public:
  explicit KindOf(std::uint32_t type, float surface = 0.0f) : CInertGameObject(type), surface(surface) {}
  const char* getTypeName() const override { return "KindOf"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = Vector3(0.0f, 0.0f, surface);
    return true;
  }
  float surface;
};

class CameraPlacementsTest : public CameraFixture {
 protected:
  void TearDown() override {
    // A script may capture a test's locals by reference, so it must be gone before anything else
    // runs.
    g_ground = nullptr;
    CameraFixture::TearDown();
  }

  // A tweening camera under the start name. Call it before makeCamera(): it then becomes entry 2,
  // after the two defaults, and the game camera starts there.
  void scriptCameraTween() {
    std::uint32_t handle = 0;
    ASSERT_TRUE(cameras->instantiateResource(CCameraManager::TWEENING_CAMERA, &handle, 1));
    CResource* resource = nullptr;
    ASSERT_TRUE(cameras->acquireResource(handle, &resource));
    CBlock block("Tweening");
    block.addString("instancename", "camera_level_start");
    EXPECT_TRUE(static_cast<CCameraScriptObject*>(resource)->readParameters(&block, 0));
  }

  // A context over a camera whose history holds the machine at these positions, oldest first.
  struct Placing {
    CGameCamera* camera;
    CMechCameraState* record;
    CMechCameraHandler* handler;
    TCameraMachineView view;
  };
  // Fills the history without stepping the camera, so a test knows exactly what the placement
  // reads. Entry 0 is the default machine follower, which is what makes the two casts valid.
  Placing placing(const std::vector<Vector3>& history) {
    CGameCamera* camera = makeCamera();
    for (const Vector3& p : history) {
      // Position and orientation are pushed in pairs, so the two buffers stay the same length.
      camera->m_mechPositionBuffer.push(p);
      camera->m_mechOrientationBuffer.push(Matrix3x3());
    }
    return {camera, mechRecord(camera), static_cast<CMechCameraHandler*>(camera->m_pCameraStates[0].handler), {}};
  }
};

TEST_F(CameraPlacementsTest, GroundCheckLiftsPushesAndReports) {
  // A camera starting at 100 needs 120 of clearance, so ground above -20 is too close. In the
  // first case the ground is at -10 and the camera goes to -10 + 120 = 110.
  const float floorZ = 100.0f - 120.0f;
  struct Case {
    const char* what;
    float h0, normalZ, side;  // ground below, its normal's z, ground 15 to one side
    float startZ;
    float wantZ;
    bool collided;
  };
  const std::vector<Case> cases = {
      {"ground 10 above the floor lifts to ground + 120", floorZ + 10.0f, 1.0f, -1000.0f, 100.0f, floorZ + 130.0f, false},
      {"a slope of normal z 0.5 also pushes 35.15 along it", floorZ + 10.0f, 0.5f, -1000.0f, 100.0f,
       floorZ + 130.0f + 0.5f * 35.1506f, true},
      {"a rise beside only reports", -1000.0f, 1.0f, floorZ + 15.0f, 100.0f, 100.0f, true},
      {"off the map a camera below 119 is lifted", -1.0f, 1.0f, -1.0f, 118.0f, 119.0f, false},
      {"off the map a higher camera stays", -1.0f, 1.0f, -1.0f, 200.0f, 200.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The camera stands at x 0, so x tells the sample below it from those beside it. The side
    // samples keep the upright normal that cameraGroundHeight() has already written.
    g_ground = [&](float x, float, Vector3* n) {
      if (x == 0.0f) {
        // Makes the normal unit length: for z 0.5, x is the root of 0.75, about 0.866.
        const float nx = std::sqrt(1.0f - c.normalZ * c.normalZ);
        *n = Vector3(nx, 0.0f, c.normalZ);
        return c.h0;
      }
      return c.side;
    };
    Vector3 P(0.0f, 0.0f, c.startZ);
    EXPECT_EQ(cameraGroundCheck(P, Vector3(1.0f, 0.0f, 0.0f)), c.collided);
    EXPECT_NEAR(P.z, c.wantZ, 0.01f);
    // Only the slope case gets here. Its push of 35.1506 along the normal gives 30.44 in x and
    // 17.58 in z, and the z part comes on top of the lift to 110.
    if (c.normalZ < 0.7f) {
      EXPECT_NEAR(P.x, std::sqrt(0.75f) * 35.1506f, 0.01f);
    }
  }
}

// The machine has dropped from 1000 to 0 over its history, so a height taken from the older
// positions would be far above the newest. The camera must still end at 195 above the newest one.
TEST_F(CameraPlacementsTest, WalkerFollowCapsTheHeightAboveTheNewestMachine) {
  Placing p = placing({Vector3(0, 0, 1000), Vector3(0, 0, 700), Vector3(0, 0, 400), Vector3(0, 0, 0)});
  p.record->targetSmoothing = true;
  p.record->mode = CMechCameraState::MODE_WALKER;
  // The context holds references into p and the camera, so both must outlive it.
  TPlacementContext c{*p.record, *p.camera, *p.handler, p.view, 33};
  // y is -50 because the camera itself sits 50 to that side, as the rest point in the next test
  // shows; the look then runs straight along x.
  Vector3 T(500.0f, -50.0f, 195.0f);  // level with the capped camera: no aim tilt
  TCameraPlacement out;
  placeWalkerCamera(c, T, out);
  EXPECT_FLOAT_EQ(out.P.z, 195.0f);
  EXPECT_FLOAT_EQ(out.P.x, -150.0f);
  EXPECT_EQ(p.record->walkPlacement, CMechCameraState::WALK_FOLLOW);
}

TEST_F(CameraPlacementsTest, ACameraOnItsLookPointLooksAlongX) {
  Placing p = placing({Vector3(1000, 1000, 0)});
  p.record->targetSmoothing = true;
  p.record->mode = CMechCameraState::MODE_WALKER;
  // The walker camera's place for a machine at (1000, 1000, 0): 150 back, 50 to the side and 150
  // up. That is above 119, so the ground check does not move it.
  const Vector3 rest(850.0f, 950.0f, 150.0f);
  // The spring brings the smoothed target exactly onto the camera.
  p.record->smoothedTarget = rest - Vector3(0.0f, 1.0f, 0.0f);
  p.camera->m_orientation.set(0, 1, 0, -1, 0, 0, 0, 0, 1);  // the previous view looked along +y
  TPlacementContext c{*p.record, *p.camera, *p.handler, p.view, 33};
  // T lies 10 from the smoothed target along y, and the spring's step of 1 puts that target on the
  // camera. The look direction then has no length and cannot be normalised.
  Vector3 T = rest + Vector3(0.0f, 9.0f, 0.0f);
  TCameraPlacement out;
  placeWalkerCamera(c, T, out);
  // Ones on the diagonal of a rotation mean the identity. Since the previous view looked along +y,
  // this cannot be that view simply kept.
  EXPECT_NEAR(out.M(0, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(out.M(1, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(out.M(2, 2), 1.0f, 1e-6f);
}

TEST_F(CameraPlacementsTest, FreeAimBlendsInOver500msAndOutOver100ms) {
  CGameCamera* camera = makeCamera();
  CMechCameraState* record = mechRecord(camera);
  record->startSpin = false;
  record->mode = CMechCameraState::MODE_WALKER;
  placeMachine(Vector3(2000, 2000, 100));
  step(camera);
  showAimLock(true);
  int steps = 0;
  do {
    step(camera);
    // The limit of 100 ends the loop if the blend never arrives; the count below then fails
    // instead of the test hanging.
    ++steps;
  } while (record->freeAimBlend < 1.0f && steps < 100);
  // Fifteen steps make 495 ms, just short of the 500.
  EXPECT_EQ(steps, 16);  // 16 x 33 ms pass 500
  EXPECT_EQ(record->walkPlacement, CMechCameraState::WALK_FREE_AIM);
  showAimLock(false);
  steps = 0;
  do {
    step(camera);
    ++steps;
  } while (record->freeAimBlend > 0.0f && steps < 100);
  // Three steps make 99 ms, one short of the 100.
  EXPECT_EQ(steps, 4);  // 4 x 33 ms pass 100
}

TEST_F(CameraPlacementsTest, ContactsAreSortedAndOnlyTheFirstWaterCounts) {
  CGameCamera* camera = makeCamera();
  KindOf water1(0x01000007, 500.0f), water2(0x01000007, 2000.0f), element(0x01000004), other(0x02000002),
      wall(0x01000001);
  // Water and occluders go to separate lists, while the element and the camera's own machine go to
  // neither. The order matters: water1 has to come before water2, and other before the wall.
  for (CGameObject* o : std::initializer_list<CGameObject*>{&water1, &element, machine.get(), &other, &water2, &wall})
    camera->onContact(o);
  EXPECT_EQ(camera->m_waterObjects.getNumItems(), 2u);
  ASSERT_EQ(camera->m_occluders.getNumItems(), 2u);  // the other machine and the wall
  EXPECT_EQ(camera->m_occluders.pHead->pData, &other);
  Vector3 P(0.0f, 0.0f, 300.0f);
  clampAboveWater(P, *camera);
  // Water1's surface at 500 plus 50. Had water2 counted, the camera would be at 2050.
  EXPECT_FLOAT_EQ(P.z, 550.0f);
  P.z = 600.0f;
  clampAboveWater(P, *camera);
  EXPECT_FLOAT_EQ(P.z, 600.0f);
  // The lists hold pointers to objects on this test's stack, and the camera lives on until
  // TearDown(), so they are emptied while the objects still exist.
  camera->m_waterObjects.removeAllListElements();
  camera->m_occluders.removeAllListElements();
}

TEST_F(CameraPlacementsTest, TheChaseViewSitsBehindAndAbove) {
  scriptCameraTween();
  CGameCamera* camera = makeCamera();
  ASSERT_EQ(camera->m_currentCamera, 2u);
  placeMachine(Vector3(0, 0, 0));
  step(camera);
  EXPECT_FLOAT_EQ(camera->m_position.x, -200.0f);
  EXPECT_FLOAT_EQ(camera->m_position.y, 0.0f);
  EXPECT_FLOAT_EQ(camera->m_position.z, 100.0f);
  // The view stays level along the machine's heading, although the camera is 100 above it.
  EXPECT_FLOAT_EQ(camera->m_orientation(0, 0), 1.0f);
}

// The level's two paths and a dolly shot along them named as the start camera.
class PathCameraTest : public CameraPlacementsTest {
 protected:
  void SetUp() override {
    // The base SetUp() resets the world manager, so the paths can only be loaded after it.
    CameraPlacementsTest::SetUp();
    std::string text = "class_super_path\n{\n" + path("dolly", {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}) +
                       path("target", {{0, 500, 0}, {0, 600, 0}, {0, 700, 0}}) +
                       path("down", {{0, 0, 0}, {0, 0, -100}}) + "}\n";
    dir.writeFile("paths.txt", text);
    CBlock* block = nullptr;
    ASSERT_TRUE(loadFirstBlock("paths.txt", &block, 8));
    const bool loaded = getWorldMgr()->getPathMgr()->loadPaths(block);
    // The block belongs to the caller. It is deleted before the check because a failed ASSERT_TRUE
    // returns at once.
    delete block;
    ASSERT_TRUE(loaded);
  }

  // The text of one path block. The waypoints are numbered from 0 and must agree in number with
  // num_array_items. They are not ground relative and the parent position is zero, so the points
  // given are world positions.
  static std::string path(const std::string& name, const std::vector<Vector3>& points) {
    std::string t = name + "\n{\ninstancename\t" + name +
                    "\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\nOrientation\t0, 0, 0\nGround_Relative_Waypoints\t0\n"
                    "Positive_steps\t1\nPath_params\t0\nStop_moving\t0\nStop_turning\t0\nFull_death\t0\nWaypoints\n{\n"
                    "num_array_items\t" + std::to_string(points.size()) + "\n";
    for (std::size_t j = 0; j < points.size(); ++j) {
      char line[256];
      std::snprintf(line, sizeof line, "Waypoints%zu\n{\nPosition\t%g, %g, %g\nOrientation\t0, 0, 0\nRadius\t10\n", j,
                    static_cast<double>(points[j].x), static_cast<double>(points[j].y), static_cast<double>(points[j].z));
      t += line;
      for (const char* key : {"Can_fire", "Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground", "Stop_to_spawn"})
        t += std::string(key) + "\t0\n";
      t += "Speed\t0\n}\n";
    }
    // Closes the Waypoints block and then the path's own.
    return t + "}\n}\n";
  }

  // Makes a path camera under the start name and resolves its paths. The paths must be loaded
  // already, and the game camera made afterwards. The returned handler belongs to the script
  // object.
  CPathCameraHandler* pathCamera(const char* dolly, const char* target, float speed, const char* onComplete) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(cameras->instantiateResource(CCameraManager::PATH_CAMERA, &handle, 1));
    CResource* resource = nullptr;
    cameras->acquireResource(handle, &resource);
    auto* object = static_cast<CCameraScriptObject*>(resource);
    CBlock block("Path_following");
    block.addString("instancename", "camera_level_start");
    block.addString("dolly_path", dolly);
    block.addString("target_path", target);
    block.addFloat("speed", speed);
    block.addInt("timeout", 0);
    // Without this key the shot has nowhere to go when it ends, and no switch is asked for.
    if (onComplete) block.addString("on_complete", onComplete);
    EXPECT_TRUE(object->readParameters(&block, 0));
    // Comes after readParameters(), which supplies the path names that are looked up here.
    object->postLoad();
    return static_cast<CPathCameraHandler*>(object->m_pHandler);
  }

  CCameraScriptObject* follower(const char* name) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(cameras->instantiateResource(CCameraManager::MECH_CAMERA, &handle, 1));
    CResource* resource = nullptr;
    cameras->acquireResource(handle, &resource);
    auto* object = static_cast<CCameraScriptObject*>(resource);
    CBlock block("Mech_following");
    block.addString("instancename", name);
    EXPECT_TRUE(object->readParameters(&block, 0));
    return object;
  }
};

// The table is the two defaults, the path at 2 and "walk_on" at 3. The dolly path is 200 long with
// a corner at 100. The third placement is at progress 0.2, 40 along the first leg; the eighth is
// at 0.7, 140 along, which is 40 past the corner.
TEST_F(PathCameraTest, TheShotRunsAlongItsPathsThenSwitches) {
  pathCamera("dolly", "target", 0.1f, "walk_on");
  follower("walk_on");
  CGameCamera* camera = makeCamera();
  ASSERT_EQ(camera->m_currentCamera, 2u);
  placeMachine(Vector3(0, 0, 0));
  const struct {
    int placements;
    Vector3 at;
  } stops[] = {{1, Vector3(0, 0, 100)}, {3, Vector3(40, 0, 100)}, {6, Vector3(100, 0, 100)}, {8, Vector3(100, 40, 100)}};
  // Runs on across the stops, so each entry gives the total number of placements and not those
  // since the last stop.
  int done = 0;
  for (const auto& s : stops) {
    for (; done < s.placements; ++done) step(camera);
    // The position of the last placement: progress (placements - 1) x 0.1.
    EXPECT_NEAR(camera->m_position.x, s.at.x, 1e-3f) << s.placements;
    EXPECT_NEAR(camera->m_position.y, s.at.y, 1e-3f) << s.placements;
  }
  EXPECT_EQ(camera->m_currentCamera, 2u);
  for (; done < 10; ++done) step(camera);
  EXPECT_TRUE(camera->m_switchPending);  // the tenth placement reached 1.0
  EXPECT_EQ(camera->m_pendingCamera, 3u);
  // The tenth step only left the switch pending; the next update carries it out.
  step(camera);
  EXPECT_EQ(camera->m_currentCamera, 3u);
}

TEST_F(PathCameraTest, TheShotStaysWithinItsPathsAndKeepsItsSideLookingDown) {
  pathCamera("dolly", "down", 0.4f, nullptr);
  CGameCamera* camera = makeCamera();
  placeMachine(Vector3(0, 0, 0));
  // The first view looks straight down from the dolly's first node: it keeps world x as side.
  step(camera);
  // Row 1 is the view's side. Looking straight down, a side worked out from the world's up
  // direction would have no length, so a fixed one is expected.
  EXPECT_FLOAT_EQ(camera->m_orientation(1, 0), 1.0f);
  EXPECT_GT(camera->m_orientation.getRow(2).lengthSquared(), 0.5f);
  // At 0.4 a step the six placements run to 5 x 0.4 = 2.0, twice the length of the shot.
  for (int i = 0; i < 5; ++i) {
    step(camera);
    EXPECT_GT(camera->m_orientation.getRow(1).lengthSquared(), 0.01f) << i;
  }
  // Progress far past 1 holds the last node of each path.
  EXPECT_NEAR(camera->m_position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(camera->m_position.y, 100.0f, 1e-3f);
  EXPECT_FALSE(camera->m_switchPending);

  // A path that is not there is refused: the camera holds where it was.
  cameras->releaseResource(camera->getResourceHandle());
  // Drops the first shot's handler, so that the new path camera is entry 2 and the start again.
  cameras->releaseAll();
  pathCamera("nosuch", "target", 0.1f, nullptr);
  camera = makeCamera();
  // Earlier reports are dropped, so the message checked below has to come from the step itself.
  asserts->clear();
  step(camera);
  // The x a new camera has before any placement has succeeded.
  EXPECT_FLOAT_EQ(camera->m_position.x, 10000.0f);
  EXPECT_TRUE(reported("path with two nodes"));
}

TEST_F(CameraPlacementsTest, ACameraStepAllocatesNothing) {
  CGameCamera* camera = makeCamera();
  KindOf wall(0x01000001), water(0x01000007, -500.0f);
  // The wall is a sphere beside the camera's way, tested by the sphere and the probe.
  std::uint32_t sphereHandle = 0;
  ASSERT_TRUE(collisions->instantiateResource(CCollisionObject::COLLISION_SPHERE, &sphereHandle, 1));
  CResource* resource = nullptr;
  ASSERT_TRUE(collisions->acquireResource(sphereHandle, &resource));
  auto* sphere = static_cast<CCollisionSphere*>(resource);
  Vector3 wallAt(3500.0f, 2900.0f, 150.0f);
  // The sphere keeps a pointer to wallAt and not a copy, so wallAt has to last until the sphere is
  // released.
  sphere->position = &wallAt;
  sphere->radius = 40.0f;
  wall.d_pCollisionObject = sphere;
  placeMachine(Vector3(3000, 3000, 100));
  // Lets whatever is set up on first use be allocated before counting starts.
  for (int i = 0; i < 20; ++i) step(camera);
  ASSERT_NE(getWorldMgr(), nullptr);  // made on first use, before the count
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 1000; ++i) {
    // Moves one unit a step past the wall at x 3500 while turning from 0 to about 1 radian, so the
    // camera's surroundings keep changing.
    placeMachine(Vector3(3000.0f + i, 3000.0f, 100.0f), 0.001f * i);
    // Free aim is on for steps 50 to 99, off for 100 to 149 and so on, while the move mode changes
    // every 200 steps. The count thus takes in the changes between placements as well as steady
    // walking.
    showAimLock((i / 50) % 2 == 1);
    brain->moveMode = (i / 200) % 2;
    camera->update(33);
    // Contacts belong between update() and contactsDone(), so the parts of step() are called one
    // by one here.
    camera->onContact(&wall);
    camera->onContact(&water);
    camera->contactsDone();
    camera->animate(33);
  }
  // Counting stops before the check, since the test library may allocate for itself. For the same
  // reason the loop holds no checks.
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  // The wall lets go of the sphere before the sphere is released by its handle, so it is not left
  // pointing at a freed object.
  wall.d_pCollisionObject = nullptr;
  collisions->releaseResource(sphereHandle);
}

}  // namespace

}  // namespace camera_placements_test
