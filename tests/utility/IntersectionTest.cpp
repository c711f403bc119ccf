/*
 * Checks the pool of intersection records and the way ray-sphere tests react to numbers that are
 * not finite. createIntersectionRecord takes a record from a pool of MAX_INTERSECTIONS and enters
 * it in the global intersectionList; the caller then also puts it in a list of its own, and
 * deleteIntersectionList clears both. For the ray tests, a hook writes its arguments to g_crush,
 * and the two objects come from the globals collisionPairObject and collisionPairOther, which have
 * to be set before the ray test runs.
 */
#include "GameManagement/GameMemoryManager.h"
#include "utility/collision.h"
#include "utility/collision_volume.h"
#include "utility/intersection.h"

#include "CollisionTestSupport.h"

#include <limits>
#include <vector>

namespace intersection_test {

using collision_test::CollisionFixture;
using testing_support::AssertCapture;

namespace {
class IntersectionRecords : public CollisionFixture {};

// Makes a pointer that serves as an identity and points at no object: 2 gives address 128. Steps
// of 64 keep the values distinct and aligned.
CCollisionObject* fakeObject(std::uintptr_t n) { return reinterpret_cast<CCollisionObject*>(n * 64); }
}  // namespace

TEST_F(IntersectionRecords, RecordsLiveInTheGlobalListUntilDeleted) {
  for (int i = 0; i < 3; ++i) {
    CIntersection* rec = createIntersectionRecord(Vector3(float(i), 0, 0), Vector3(0, 0, 1), fakeObject(1),
                                                  fakeObject(2));
    ASSERT_NE(rec, nullptr);
    // The record is already in the global list; this adds it to the caller's list as well, so it
    // is reachable from both.
    list.insertAfterCurrent(rec);
  }
  EXPECT_EQ(intersectionList.getNumItems(), 3u);
  EXPECT_EQ(intersectionMemoryManager->getNumFree(), MAX_INTERSECTIONS - 3);
  // Deletes the records and not just the links: the global list empties too, and the pool is back
  // at its full size.
  deleteIntersectionList(&list);
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(intersectionList.Empty());
  EXPECT_EQ(intersectionMemoryManager->getNumFree(), MAX_INTERSECTIONS);
  deleteIntersectionList(nullptr);  // ignored
}

TEST_F(IntersectionRecords, ExhaustedPoolGivesNoRecordAndReports) {
  AssertCapture asserts;
  std::vector<CIntersection*> live;
  for (std::uint32_t i = 0; i < MAX_INTERSECTIONS; ++i) {
    CIntersection* rec = createIntersectionRecord(Vector3(), Vector3(), nullptr, nullptr);
    ASSERT_NE(rec, nullptr) << i;
    list.insertAfterCurrent(rec);
  }
  // The record that fills the last place is still handed out without a report; the limit itself is
  // allowed.
  EXPECT_EQ(asserts.count(), 0u);
  CIntersection* extra = createIntersectionRecord(Vector3(), Vector3(), nullptr, nullptr);
  EXPECT_EQ(extra, nullptr);
  EXPECT_TRUE(asserts.sawMessage("Failed to allocate CIntersection object"));
  EXPECT_TRUE(asserts.sawExpression("pIntersection"));
  // The failed request must not leave an entry in the global list.
  EXPECT_EQ(intersectionList.getNumItems(), MAX_INTERSECTIONS);

  // Freeing one makes room for exactly one more.
  list.gotoHead();
  // The pointer is fetched before the removal because removeCurrent moves the cursor on. Removal
  // unlinks the record; it is the delete that frees its place in the pool.
  CIntersection* first = static_cast<CIntersection*>(list.getCurrentItem());
  list.removeCurrent();
  delete first;
  CIntersection* again = createIntersectionRecord(Vector3(), Vector3(), nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  list.insertAfterCurrent(again);
}

TEST_F(IntersectionRecords, HullTestsGoOnWithoutRecordsWhenThePoolIsFull) {
  AssertCapture asserts;
  // Holds the whole pool, so that the test's own list shows whether the hull test managed to add a
  // record.
  LList hoard;
  for (std::uint32_t i = 0; i < MAX_INTERSECTIONS; ++i)
    hoard.insertAfterCurrent(createIntersectionRecord(Vector3(), Vector3(), nullptr, nullptr));
  collision_test::BoxHull box(1, 1, 1);
  Matrix3x3 identity;
  Vector3 point, normal;
  // The sphere reaches from z = 2.5 down to 0.5 and overlaps the box. The hit and its normal are
  // still reported; just the record is missing.
  EXPECT_TRUE(intersectSphereConvexHull(Vector3(0, 0, 1.5f), 1.0f, Vector3(), identity, box.count(),
                                        box.normals.data(), box.distances.data(), point, normal, false, nullptr,
                                        nullptr, &list));
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(asserts.sawExpression("pIntersection"));
  EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
  // The hoarded records go back to the pool here, since the local list would otherwise vanish
  // while they are still taken.
  deleteIntersectionList(&hoard);
}

TEST_F(IntersectionRecords, NoPoolNoRecord) {
  AssertCapture asserts;
  destroyIntersectionMemoryManager();
  EXPECT_EQ(createIntersectionRecord(Vector3(), Vector3(), nullptr, nullptr), nullptr);
  EXPECT_TRUE(asserts.sawExpression("intersectionMemoryManager"));
  // The pool is global state, so it is made again before the test ends.
  ASSERT_TRUE(createIntersectionMemoryManager());
}

namespace {
// Keeps the number of calls and the arguments of the latest one. Assigning {} brings back zero and
// null between checks.
struct CrushLog {
  int calls = 0;
  CGameObject* object = nullptr;
  CGameObject* other = nullptr;
};
// The hook is a plain function without a context argument, so what it receives has to go into a
// global.
CrushLog g_crush;
void recordCrush(CGameObject* object, CGameObject* other) {
  ++g_crush.calls;
  g_crush.object = object;
  g_crush.other = other;
}
CGameObject* fakeGameObject(std::uintptr_t n) { return reinterpret_cast<CGameObject*>(n * 64); }
}  // namespace

TEST_F(IntersectionRecords, RaySphereTestsCrushThePairExactlyOnNonFiniteInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vector3 origin;
    Vector3 direction;
    Vector3 centre;
    bool crushes;
  };
  // The grazing ray passes at y = 1, exactly the radius away from the centre. It is a limit case
  // but finite, so it must not crush anything, just like the clear miss at y = 5.
  const Case cases[] = {
      {"hit", {-10, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
      {"miss", {-10, 5, 0}, {1, 0, 0}, {0, 0, 0}, false},
      {"grazing", {-10, 1, 0}, {1, 0, 0}, {0, 0, 0}, false},
      {"nan origin", {nan, 0, 0}, {1, 0, 0}, {0, 0, 0}, true},
      {"nan centre", {-10, 0, 0}, {1, 0, 0}, {0, nan, 0}, true},
      {"infinite direction", {-10, 0, 0}, {inf, 0, 0}, {0, 0, 0}, true},
  };
  setCrushWeakerObjectHook(&recordCrush);
  collisionPairObject = fakeGameObject(1);
  collisionPairOther = fakeGameObject(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 point, normal;
    float t;
    g_crush = {};
    bool infiniteHit = intersectInfiniteRaySphere(c.origin, c.direction, c.centre, 1.0f, point, normal);
    EXPECT_EQ(g_crush.calls, c.crushes ? 1 : 0);
    // Cleared again so that the finite test is counted on its own: one crush per call, not one for
    // both.
    g_crush = {};
    bool finiteHit = intersectFiniteRaySphere(c.origin, c.direction, c.centre, 1.0f, t, point, normal);
    EXPECT_EQ(g_crush.calls, c.crushes ? 1 : 0);
    if (c.crushes) {
      EXPECT_FALSE(infiniteHit);
      EXPECT_FALSE(finiteHit);
      EXPECT_EQ(g_crush.object, fakeGameObject(1));
      EXPECT_EQ(g_crush.other, fakeGameObject(2));
    }
  }
}

// Who is handed to the crush rule for each state of the pair globals: the
// first object with the second, or the second alone, or nobody.
TEST_F(IntersectionRecords, CrushRuleGetsWhatIsKnownOfThePair) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    CGameObject* first;
    CGameObject* second;
    int calls;
    CGameObject* object;
    CGameObject* other;
  };
  CGameObject* const a = fakeGameObject(5);
  CGameObject* const b = fakeGameObject(6);
  // With just the second object known, it moves into the first argument of the hook. With neither
  // known the hook is not called, and the null pointers left by the reset are what gets compared.
  const Case cases[] = {
      {"both", a, b, 1, a, b},
      {"first only", a, nullptr, 1, a, nullptr},
      {"second only", nullptr, b, 1, b, nullptr},
      {"neither", nullptr, nullptr, 0, nullptr, nullptr},
  };
  setCrushWeakerObjectHook(&recordCrush);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    collisionPairObject = c.first;
    collisionPairOther = c.second;
    g_crush = {};
    Vector3 point, normal;
    // The NaN origin is there to trigger the crush rule; the rest of the ray is ordinary.
    EXPECT_FALSE(intersectInfiniteRaySphere(Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(), 1.0f, point, normal));
    EXPECT_EQ(g_crush.calls, c.calls);
    EXPECT_EQ(g_crush.object, c.object);
    EXPECT_EQ(g_crush.other, c.other);
  }
}

TEST_F(IntersectionRecords, PairNamesShareOneStore) {
  collisionPairObject = fakeGameObject(3);
  collisionPairOther = fakeGameObject(4);
  // Written under one pair of names and read under another: a change through either is seen
  // through both.
  EXPECT_EQ(currentContactPair.first, fakeGameObject(3));
  EXPECT_EQ(currentContactPair.second, fakeGameObject(4));
}

}  // namespace intersection_test
