// Double dispatch of the pair tests, checked with spy shapes that record which of their
// slots was called and with what; and which class answers which pair.
#include "CollisionFixture.h"

#include <array>
#include <vector>

namespace collision_dispatch_test {

namespace {

struct TCall {
  int slot = -1;
  CCollisionObject* other = nullptr;
  const Vector3* firstMotion = nullptr;
  const Vector3* secondMotion = nullptr;
  LList* list = nullptr;
};

// A shape of any type whose tests only record their calls.
class SpyShape : public CCollisionInert {
 public:
  explicit SpyShape(std::uint32_t t) : type(t) {}
  const char* getTypeName() const override { return "Spy"; }
  std::uint32_t getType() override { return type; }
  void validate() override {}
  float* projectOntoAxis(const Vector3*, float* out) override { return out; }

#define SPY_STATIC(name, slot)                                                       \
  bool name(CCollisionObject* o, Vector3*, Vector3*, LList* l) override {            \
    calls.push_back(TCall{slot, o, nullptr, nullptr, l});                            \
    return true;                                                                     \
  }
  SPY_STATIC(intersectInfiniteRay, 4)
  SPY_STATIC(intersectFiniteRay, 5)
  SPY_STATIC(intersectSphere, 6)
  SPY_STATIC(intersectCylinder, 7)
  SPY_STATIC(intersectPoly, 8)
  SPY_STATIC(intersectConvexHull, 9)
  SPY_STATIC(intersectHierarchy, 10)
  SPY_STATIC(intersectSimpleHierarchy, 11)
  SPY_STATIC(intersectWater, 12)
#undef SPY_STATIC
#define SPY_SWEPT(name, slot)                                                                               \
  bool name(CCollisionObject* o, const Vector3* a, const Vector3* b, Vector3*, Vector3*, float*, LList* l) \
      override {                                                                                           \
    calls.push_back(TCall{slot, o, a, b, l});                                                              \
    return true;                                                                                           \
  }
  SPY_SWEPT(intersectTemporalInfiniteRay, 15)
  SPY_SWEPT(intersectTemporalFiniteRay, 16)
  SPY_SWEPT(intersectTemporalSphere, 17)
  SPY_SWEPT(intersectTemporalCylinder, 18)
  SPY_SWEPT(intersectTemporalPoly, 19)
  SPY_SWEPT(intersectTemporalConvexHull, 20)
  SPY_SWEPT(intersectTemporalHierarchy, 21)
  SPY_SWEPT(intersectTemporalSimpleHierarchy, 22)
  SPY_SWEPT(intersectTemporalWater, 23)
#undef SPY_SWEPT

  std::uint32_t type;
  std::vector<TCall> calls;
};

// Reaches one slot of a shape by type index, as the dispatch does.
struct CollisionDispatchProbe : CCollisionInert {
  static bool staticSlot(CCollisionObject* b, int k, CCollisionObject* a, Vector3* p, Vector3* n) {
    return staticTestFor(b, k, a, p, n, nullptr);
  }
  static bool sweptSlot(CCollisionObject* b, int k, CCollisionObject* a, const Vector3* m1, const Vector3* m2,
                        Vector3* p, Vector3* n, float* t) {
    return sweptTestFor(b, k, a, m1, m2, p, n, t, nullptr);
  }
};

// The nine testable types in dispatch order, and the two that have no index.
constexpr std::array<std::uint32_t, 9> INDEXED = {
    CCollisionObject::COLLISION_INFINITE_RAY, CCollisionObject::COLLISION_FINITE_RAY,
    CCollisionObject::COLLISION_SPHERE,       CCollisionObject::COLLISION_CYLINDER,
    CCollisionObject::COLLISION_POLY,         CCollisionObject::COLLISION_CONVEXHULL,
    CCollisionObject::COLLISION_HIERARCHY,    CCollisionObject::COLLISION_SIMPLEHIERARCHY,
    CCollisionObject::COLLISION_WATER};

}  // namespace

// Every one of the eleven types as the caller (spies run the shared dispatch) against spies
// of the nine indexed types: the callee's slot for the caller's index, motions swapped,
// static lists dropped, swept lists passed.
TEST_F(CollisionTest, GenericTestsReachTheOtherShapesSlotForTheCallersType) {
  std::vector<std::uint32_t> callers(INDEXED.begin(), INDEXED.end());
  callers.push_back(CCollisionObject::COLLISION_NONE);
  callers.push_back(CCollisionObject::COLLISION_POINT);
  LList list;
  const Vector3 m1(1, 0, 0), m2(0, 1, 0);
  for (std::uint32_t callerType : callers) {
    for (std::uint32_t calleeType : INDEXED) {
      SCOPED_TRACE(::testing::Message() << std::hex << callerType << " -> " << calleeType);
      SpyShape caller(callerType), callee(calleeType);
      Vector3 p, n;
      float t = 0.0f;
      const int k = CCollisionObject::dispatchIndexOf(callerType);
      EXPECT_EQ(caller.intersect(&callee, &p, &n, &list), k >= 0);
      EXPECT_EQ(caller.intersectTemporal(&callee, &m1, &m2, &p, &n, &t, &list), k >= 0);
      if (k < 0) {
        EXPECT_TRUE(callee.calls.empty());
        continue;
      }
      ASSERT_EQ(callee.calls.size(), 2u);
      EXPECT_EQ(callee.calls[0].slot, 4 + k);
      EXPECT_EQ(callee.calls[0].other, &caller);
      EXPECT_EQ(callee.calls[0].list, nullptr);
      EXPECT_EQ(callee.calls[1].slot, 15 + k);
      EXPECT_EQ(callee.calls[1].firstMotion, &m2);
      EXPECT_EQ(callee.calls[1].secondMotion, &m1);
      EXPECT_EQ(callee.calls[1].list, &list);
    }
  }
}

// The built shapes' own intersect and intersectTemporal follow the same rule.
TEST_F(CollisionTest, BuiltShapesDispatchLikeTheRule) {
  Vector3 at(0, 0, 0), dir(1, 0, 0);
  const Vector3 corners[3] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
  CCollisionObject* shapes[] = {sphere(&at, 1.0f),
                                finiteRay(&at, &dir, 1.0f),
                                infiniteRay(&at, dir),
                                poly(corners),
                                cylinder(&at, dir, 1.0f, 2.0f),
                                cube(&at, 1.0f),
                                make<CCollisionNone>(CCollisionObject::COLLISION_NONE)};
  LList list;
  const Vector3 m1(1, 0, 0), m2(0, 1, 0);
  for (CCollisionObject* shape : shapes) {
    SCOPED_TRACE(shape->getTypeName());
    SpyShape spy(CCollisionObject::COLLISION_WATER);
    Vector3 p, n;
    float t = 0.0f;
    shape->intersect(&spy, &p, &n, &list);
    shape->intersectTemporal(&spy, &m1, &m2, &p, &n, &t, &list);
    const int k = CCollisionObject::dispatchIndexOf(shape->getType());
    if (k < 0) {
      EXPECT_TRUE(spy.calls.empty());
      continue;
    }
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_EQ(spy.calls[0].slot, 4 + k);
    EXPECT_EQ(spy.calls[0].list, nullptr);
    EXPECT_EQ(spy.calls[1].slot, 15 + k);
    EXPECT_EQ(spy.calls[1].firstMotion, &m2);
    EXPECT_EQ(spy.calls[1].list, &list);
  }
}

namespace {
// 'y' answered, '-' false.
struct TRow {
  const char* name;
  const char* staticRow;  // columns in dispatch order
  const char* sweptRow;
};
}  // namespace

// Which class answers which pair: each built class's slot for each indexed type, called
// directly with a touching shape of that type (a spy where the type is not built yet).
// Every shape lies across the x axis between x = 2 and 4.5, where the rays from the origin pass.
TEST_F(CollisionTest, EachClassAnswersThePairsOfTheTables) {
  Vector3 origin(0, 0, 0), dir(1, 0, 0), near(3, 0, 0);
  // Facing the rays' origin (normal -x).
  const Vector3 corners[3] = {Vector3(3, 5, -5), Vector3(3, -5, -5), Vector3(3, 0, 5)};
  // Touching shapes of the built indexed types; spies for the others.
  Vector3 cylinderBase(2.5f, 0, 0), hullCentre(3, 0, 0);
  SpyShape hierarchy(CCollisionObject::COLLISION_HIERARCHY), simple(CCollisionObject::COLLISION_SIMPLEHIERARCHY),
      water(CCollisionObject::COLLISION_WATER);
  CCollisionObject* others[9] = {infiniteRay(&origin, dir),
                                 finiteRay(&origin, &dir, 10.0f),
                                 sphere(&near, 1.0f),
                                 cylinder(&cylinderBase, Vector3(1, 0, 0), 1.0f, 2.0f),
                                 poly(corners),
                                 cube(&hullCentre, 1.0f),
                                 &hierarchy,
                                 &simple,
                                 &water};
  Vector3 origin2(0, 0, 0), dir2(1, 0, 0), near2(3.5f, 0, 0), cylinderBase2(2.5f, 0, 0), hullCentre2(3.5f, 0, 0);
  const Vector3 corners2[3] = {Vector3(3, 5, -5), Vector3(3, -5, -5), Vector3(3, 0, 5)};
  struct Subject {
    CCollisionObject* shape;
    TRow row;
  } subjects[] = {
      {make<CCollisionNone>(CCollisionObject::COLLISION_NONE), {"none", "---------", "---------"}},
      {make<CCollisionPoint>(CCollisionObject::COLLISION_POINT), {"point", "---------", "---------"}},
      {sphere(&near2, 1.0f), {"sphere", "yyyyyyyy-", "yyyy-yyyy"}},
      {infiniteRay(&origin2, dir2), {"infinite ray", "--yyyyyy-", "--yy-yyyy"}},
      {finiteRay(&origin2, &dir2, 10.0f), {"finite ray", "--yyyyyy-", "--yy-yyyy"}},
      {poly(corners2), {"poly", "yyy----y-", "---------"}},
      {cylinder(&cylinderBase2, Vector3(1, 0, 0), 1.0f, 2.0f), {"cylinder", "yyyy-yyyy", "yyyy-yyyy"}},
      {cube(&hullCentre2, 1.0f), {"convex hull", "yyyy-y-y-", "yyyy-yyyy"}},
  };
  for (Subject& s : subjects) {
    const std::string staticRow = s.row.staticRow;
    for (int k = 0; k < 9; ++k) {
      SCOPED_TRACE(::testing::Message() << s.row.name << " column " << k);
      for (CCollisionObject* o : others)
        if (auto* spy = dynamic_cast<SpyShape*>(o)) spy->calls.clear();
      Vector3 p, n;
      float t = 0.0f;
      const Vector3 still(0, 0, 0);
      const bool answered = CollisionDispatchProbe::staticSlot(s.shape, k, others[k], &p, &n);
      const bool answeredSwept = CollisionDispatchProbe::sweptSlot(s.shape, k, others[k], &still, &still, &p, &n, &t);
      EXPECT_EQ(answered ? 'y' : '-', staticRow[k]);
      EXPECT_EQ(answeredSwept ? 'y' : '-', s.row.sweptRow[k]);
    }
  }
}

}  // namespace collision_dispatch_test
