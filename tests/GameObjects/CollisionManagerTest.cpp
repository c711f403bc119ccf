// The collision manager: slots, the shared point, definitions, the limits file and the
// intersection records' lifetime.
#include "CollisionFixture.h"
#include "support/AssertCapture.h"
#include "utility/intersection.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace collision_manager_test {

using testing_support::AssertCapture;

namespace {

// Reads the three limits back with the independent Python block reader; empty when no
// python3 was found at configure time.
std::string readLimitsWithPython(const std::string& path) {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_LIMITS_READER)
  // The shell sends the reader's output to a file beside the limits file, which is then read
  // whole. A failed run returns "failed", not an empty string, because the caller takes empty as a
  // reason to skip.
  const std::string out = path + ".read";
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_LIMITS_READER + " " + path + " > " + out;
  if (std::system(command.c_str()) != 0) return "failed";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
#else
  (void)path;
  return "";
#endif
}

}  // namespace

TEST_F(CollisionTest, SlotsHandlesAndTheSharedPoint) {
  // The point: the same handle twice, one object, and release keeps it.
  std::uint32_t p1 = 0, p2 = 0;
  ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_POINT, &p1, 1));
  ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_POINT, &p2, 1));
  // The shared point's low 24 bits are all ones, far above the numbers handed out to the slots
  // below.
  EXPECT_EQ(p1, 0x81FFFFFFu);
  EXPECT_EQ(p2, 0x81FFFFFFu);
  CResource *a = nullptr, *b = nullptr;
  ASSERT_TRUE(manager->acquireResource(p1, &a));
  ASSERT_TRUE(manager->acquireResource(p2, &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->getResourceHandle(), 0x81FFFFFFu);
  EXPECT_TRUE(manager->releaseResource(p1));
  CResource* again = nullptr;
  ASSERT_TRUE(manager->acquireResource(p1, &again));
  EXPECT_EQ(again, a);

  // Lowest free slot first, reused after a release.
  std::uint32_t h[3];
  const std::uint32_t types[3] = {CCollisionObject::COLLISION_SPHERE, CCollisionObject::COLLISION_FINITE_RAY,
                                  CCollisionObject::COLLISION_NONE};
  // Numbering starts at slot 0 although the point already exists, so the point takes up no slot.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(manager->instantiateResource(types[i], &h[i], 1));
    EXPECT_EQ(h[i], 0x81000000u | static_cast<std::uint32_t>(i));
    CResource* r = nullptr;
    ASSERT_TRUE(manager->acquireResource(h[i], &r));
    EXPECT_EQ(r->getResourceHandle(), h[i]);
    EXPECT_EQ(static_cast<CCollisionObject*>(r)->getType(), types[i]);
  }
  // Spheres have a count of their own. The other count holds the ray and the COLLISION_NONE
  // object, and leaves out the point.
  EXPECT_EQ(manager->getNumCollisionSpheres(), 1u);
  EXPECT_EQ(manager->getNumCollisionObjects(), 2u);
  // Slot 1 held the ray. The next object made is of another type and still gets 0x81000001, so a
  // slot is not tied to a type.
  EXPECT_TRUE(manager->releaseResource(h[1]));
  EXPECT_EQ(manager->getNumCollisionObjects(), 1u);
  std::uint32_t reused = 0;
  ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_POLY, &reused, 1));
  EXPECT_EQ(reused, 0x81000001u);

  // Types without a table row, and types whose classes are not here, are refused.
  for (std::uint32_t type : {0x81000004u, 0x81000006u, 0x81000007u, 0x81000008u, 0x8100000Fu}) {
    // The odd starting value shows that a refused call leaves the caller's handle alone.
    std::uint32_t out = 0xABCD;
    EXPECT_FALSE(manager->instantiateResource(type, &out, 1)) << std::hex << type;
    EXPECT_EQ(out, 0xABCDu);
  }
}

TEST_F(CollisionTest, BadHandlesAreRefusedWithAReport) {
  // Slots count from 0, so a low part equal to the slot count is the first handle past the end.
  const std::uint32_t beyond = 0x81000000u | CCollisionObjectResourceManager::maxCollisionSlots();
  struct Case {
    const char* name;
    std::uint32_t handle;
    const char* acquireReport;  // null: silent
    const char* releaseReport;
  } cases[] = {
      {"empty slot", 0x81000005u, nullptr, "collisionObject[resource]"},
      {"beyond the table", beyond, "resource < MAX_COLLISION_SLOTS", "(resource < MAX_COLLISION_SLOTS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This pointer is only compared, not followed. It shows that a failed acquire does not write
    // to the output, not even null.
    CResource* out = reinterpret_cast<CResource*>(0x1);
    {
      // The inner block ends this capture before the release is tried, so each call is judged by
      // its own reports. An empty slot is silent on acquire but reported on release.
      AssertCapture asserts;
      EXPECT_FALSE(manager->acquireResource(c.handle, &out));
      EXPECT_EQ(out, reinterpret_cast<CResource*>(0x1));
      if (c.acquireReport) EXPECT_TRUE(asserts.sawExpression(c.acquireReport));
      else EXPECT_EQ(asserts.count(), 0u);
    }
    AssertCapture asserts;
    EXPECT_FALSE(manager->releaseResource(c.handle));
    EXPECT_TRUE(asserts.sawExpression(c.releaseReport));
  }
}

TEST_F(CollisionTest, DefinitionsAndNames) {
  EXPECT_EQ(manager->getNumDefinitions(), 12u);
  EXPECT_EQ(manager->getResourceManagerId(), 0x81000000u);
  TObjectDefinition d;
  manager->getDefinition(&d, 6);
  EXPECT_EQ(d.typeId, 0x81000009u);
  EXPECT_STREQ(d.name, "CollisionConvexHull");
  manager->getDefinition(&d, 11);
  EXPECT_EQ(d.typeId, 0x8100000Eu);
  EXPECT_STREQ(d.name, "CollisionPoint");
  // Index 12 is one past the last of the 12 rows. The structure still holds CollisionPoint from
  // the call before, so the zero type and empty name show that it is overwritten.
  manager->getDefinition(&d, 12);
  EXPECT_EQ(d.typeId, 0u);
  EXPECT_STREQ(d.name, "");
  std::uint32_t type = 7;
  // Names match whatever the case of their letters.
  EXPECT_TRUE(manager->getTypeIdByName("cOLLISIONsPHERE", &type));
  EXPECT_EQ(type, 0x81000001u);
  EXPECT_TRUE(manager->getTypeIdByName("collisionwater", &type));
  EXPECT_EQ(type, 0x8100000Du);
  // The value is put back to 7 so that a failed lookup can be seen to leave it unchanged.
  type = 7;
  EXPECT_FALSE(manager->getTypeIdByName("CollisionCube", &type));
  EXPECT_EQ(type, 7u);
  TObjectDefinition added;
  EXPECT_FALSE(manager->addDefinition("CollisionCube", &added));
}

TEST_F(CollisionTest, IntersectionRecordsLastUntilTheNextUpdate) {
  LList mine;
  for (int i = 0; i < 5; ++i) {
    CIntersection* r = createIntersectionRecord(Vector3(), Vector3(0, 0, 1), nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    // The first two records are on the caller's list and on intersectionList at once, which is why
    // the global count is still 5.
    if (i < 2) mine.insertAfterCurrent(r);
  }
  EXPECT_EQ(intersectionList.numItems, 5u);
  // The update empties the global list whether or not a record is also on another list.
  manager->update(nullptr);
  EXPECT_EQ(intersectionList.numItems, 0u);
  // The caller's list still has its own entries to drop. The returned pointers are only tested for
  // null, since the records' lifetime ended with the update.
  while (mine.removeCurrent()) {
  }
}

// ---- the limits file ----

struct LimitsCase {
  const char* name;
  std::string text;  // written as the file; empty: no file
  // The pool sizes expected after loading, with defaults filled in where the file gives no usable
  // value.
  std::uint32_t objects, spheres, hierarchies;
  // True when the file lacked a limit or had one out of range, so that the next update must write
  // it again.
  bool rewritten;
  const char* report;  // a message naming the file, or null
};

// Runs each case through the fixture's writeLimits hook. The capture starts there and not in the
// test body, where the manager already exists and its reports on the file would have been missed.
class CollisionLimits : public CollisionTest, public ::testing::WithParamInterface<LimitsCase> {
 protected:
  void writeLimits() override {
    if (!GetParam().text.empty()) dir.writeFile("collision_init_m1.txt", GetParam().text);
    asserts = std::make_unique<AssertCapture>();
  }
  std::unique_ptr<AssertCapture> asserts;
};

TEST_P(CollisionLimits, PoolsAreSizedFromTheFileAndTheFileIsRewrittenWhenIncomplete) {
  const LimitsCase& c = GetParam();
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionObjects(), c.objects);
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionSpheres(), c.spheres);
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionHierarchies(), c.hierarchies);
  // The slot table has room for all three pools together: limits of 10, 20 and 30 give 60 slots.
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionSlots(), c.objects + c.spheres + c.hierarchies);
  EXPECT_EQ(manager->limitsNeedWriting(), c.rewritten);
  if (c.report) {
    bool named = false;
    // One message must hold both the file's path and the offending entry; two separate messages
    // with one each do not count.
    for (const auto& f : asserts->failures())
      if (f.message.find(limitsFile()) != std::string::npos && f.message.find(c.report) != std::string::npos)
        named = true;
    EXPECT_TRUE(named) << "no report naming " << limitsFile();
  } else {
    EXPECT_EQ(asserts->count(), 0u);
  }
  // The text is read before and after the update, so an unwanted rewrite with different contents
  // fails the test as surely as a missing one. The flag must be clear afterwards in both cases.
  const std::string before = dir.readFile("collision_init_m1.txt");
  manager->update(nullptr);
  EXPECT_EQ(dir.readFile("collision_init_m1.txt") != before, c.rewritten);
  EXPECT_FALSE(manager->limitsNeedWriting());
}

// A limit is accepted from 1 to 1000000. Values such as 0, -3 and 1000001 are reported and
// replaced by 20000, while the good entries beside them are kept. An absent entry gets 20000
// without a report.
INSTANTIATE_TEST_SUITE_P(
    Files, CollisionLimits,
    ::testing::Values(
        LimitsCase{"missing", "", 20000, 20000, 20000, true, nullptr},
        LimitsCase{"objects only", "{\n  max_collision_objects 800\n}\n", 800, 20000, 20000, true, nullptr},
        LimitsCase{"complete, any order",
                   "{\n  max_collision_hierarchies 30\n  max_collision_objects 10\n  max_collision_spheres 20\n}\n",
                   10, 20, 30, false, nullptr},
        LimitsCase{"only the first block counts",
                   "{\n  max_collision_objects 11\n  max_collision_spheres 12\n  max_collision_hierarchies 13\n}\n"
                   "{\n  max_collision_objects 99\n}\n",
                   11, 12, 13, false, nullptr},
        LimitsCase{"zero", "{\n  max_collision_objects 0\n  max_collision_spheres 5\n  max_collision_hierarchies 5\n}\n",
                   20000, 5, 5, true, "max_collision_objects 0"},
        LimitsCase{"negative",
                   "{\n  max_collision_objects 5\n  max_collision_spheres -3\n  max_collision_hierarchies 5\n}\n", 5,
                   20000, 5, true, "max_collision_spheres -3"},
        LimitsCase{"huge",
                   "{\n  max_collision_objects 5\n  max_collision_spheres 5\n  max_collision_hierarchies 1000001\n}\n",
                   5, 5, 20000, true, "max_collision_hierarchies 1000001"},
        LimitsCase{"largest accepted",
                   "{\n  max_collision_objects 1000000\n  max_collision_spheres 1\n  max_collision_hierarchies 1\n}\n",
                   1000000, 1, 1, false, nullptr}),
    [](const ::testing::TestParamInfo<LimitsCase>& info) {
      // GoogleTest allows only letters, digits and underscores here, so "complete, any order"
      // becomes "complete__any_order". Case names must stay distinct after this change.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(CollisionTest, TheRewrittenFileHoldsTheLevelsNeedsPlusAMargin) {
  std::uint32_t h = 0;
  // The handle is overwritten each time because only the number of live objects matters here.
  for (int i = 0; i < 96; ++i) ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_NONE, &h, 1));
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(manager->instantiateResource(CCollisionObject::COLLISION_SPHERE, &h, 1));
  // Nodes are counted when their storage is handed out; no object is built in it.
  for (int i = 0; i < 5; ++i) {
    void* node = manager->allocateHierarchyNode(sizeof(CCollisionSphere));
    ASSERT_NE(node, nullptr);
  }
  ASSERT_EQ(manager->getNumCollisionHierarchies(), 5u);
  manager->update(nullptr);
  const std::string read = readLimitsWithPython(limitsFile());
  // The skip also leaves out the reload below, so without python3 the test checks only the counts.
  if (read.empty()) GTEST_SKIP() << "python3 not found: the block reader is not run";
  // Made here were 32 spheres, 96 other objects and 5 nodes, so the written limits are 1002, 506
  // and 700 above those. A change to the margins has to be matched here and in the checks below.
  EXPECT_EQ(read, "max_collision_spheres 1034\nmax_collision_objects 602\nmax_collision_hierarchies 705\n");
  // And the next manager sizes its pools from it (the nodes go back first).
  delete manager;
  // The new manager goes back into the fixture's pointer, so that later code does not use the
  // deleted one.
  manager = new CCollisionObjectResourceManager;
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionSpheres(), 1034u);
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionObjects(), 602u);
  EXPECT_EQ(CCollisionObjectResourceManager::maxCollisionHierarchies(), 705u);
}

}  // namespace collision_manager_test
