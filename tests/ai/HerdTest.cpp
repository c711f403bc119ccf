// Herds: routes from HERD_ROUTES against a Python reference, the refusals that keep a
// route within its ten steps, the herd manager's table and the centre of the members.
#include "PathWorldFixture.h"
#include "ai/Herd.h"
#include "support/AssertCapture.h"
#include "utility/iniManager.h"

#include <memory>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace herd_test {

using namespace path_world;
using testing_support::AssertCapture;

namespace {

CHerdRouteImporter readRoutes(const std::string& file) {
  CHerdRouteImporter importer;
  importer.d_fileName = file;  // as the world manager names its level file
  CIniManager ini;
  importer.registerItems(&ini);
  EXPECT_TRUE(ini.load(file.c_str())) << file;
  return importer;
}

std::string routeText(const CHerdRoute& route) {
  std::string text = std::to_string(route.d_numSteps);
  char part[96];
  for (const CHerdRoute::Step& s : route.d_steps) {
    std::snprintf(part, sizeof part, " %.9g %.9g", static_cast<double>(s.x), static_cast<double>(s.y));
    text += part;
    for (std::uint16_t n : s.next) {
      text += ' ';
      text += std::to_string(n);
    }
  }
  return text;
}

// A unit standing still for updateCentre.
class Member : public CInertGameObject {
 public:
  Member(const Vector3& p, const Vector3& d) : position(p), direction(d) {}
  const char* getTypeName() const override { return "Member"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool GetCurrentDirection(Vector3& out) override {
    out = direction;
    return true;
  }
  Vector3 position, direction;
};

}  // namespace

class HerdTest : public PathWorld {};

TEST_F(HerdTest, RoutesMatchTheReferenceBuilder) {
#ifndef QUARNEL_AIMAP_PYTHON
  GTEST_SKIP() << "no Python";
#else
  const std::string command =
      std::string(QUARNEL_AIMAP_PYTHON) + " " + QUARNEL_AI_TEST_DIR + "/herd_routes.py " + scratch.path() + " 3200 100";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ASSERT_EQ(pclose(pipe), 0) << text;
  std::istringstream lines(text);
  int built = 0, refused = 0, lastLevel = -1;
  CHerdRouteImporter importer;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    int level = 0;
    std::uint32_t index = 0;
    std::string verdict;
    words >> level >> index >> verdict;
    if (level != lastLevel) {
      importer = readRoutes(scratch.path() + "/routes" + std::to_string(level) + ".scr");
      lastLevel = level;
    }
    AssertCapture asserts;
    CHerdRoute route;
    const bool ok = importer.buildRoute(index, route, 3200.0f, 100.0f);
    if (verdict == "refused") {
      EXPECT_FALSE(ok) << line;
      ++refused;
      continue;
    }
    ++built;
    std::string expected;
    std::getline(words >> std::ws, expected);
    ASSERT_TRUE(ok) << line;
    EXPECT_EQ(routeText(route), expected) << "level " << level << " route " << index;
    EXPECT_EQ(asserts.count(), 0u);
  }
  EXPECT_GT(built, 5);
  EXPECT_GT(refused, 5);
#endif
}

TEST_F(HerdTest, RouteEdgeCases) {
  struct Case {
    const char* name;
    const char* keys;     // HERD_ROUTES lines besides route0
    const char* key;      // the key the report names (with the file)
    const char* report;   // the check it reports
  };
  const Case cases[] = {
      {"three numbers", "mappos0 = <string> \"1,2,3\"\n", "mappos0", "numNum%2==0"},
      {"one step", "mappos0 = <string> \"1,2\"\ngrass0 = <string> \"0,0\"\n", "mappos0", "step>1"},
      {"ten steps", "mappos0 = <string> \"1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10\"\n", "mappos0",
       "route.d_numSteps<CHerdRoute::MAX_STEPS"},
      {"target past the steps", "mappos0 = <string> \"1,1,2,2\"\ngrass0 = <string> \"0,1,1,9\"\n", "grass0",
       "tempPos[id]>=0 && tempPos[id]<(int)route.d_numSteps"},
      {"steps out of order", "mappos0 = <string> \"1,1,2,2\"\nwater0 = <string> \"1,0,0,1\"\n", "water0",
       "tempPos[id]==(int)step"},
      {"more targets than steps", "mappos0 = <string> \"1,1,2,2\"\ntree0 = <string> \"0,1,1,0,2,0\"\n", "tree0",
       "route.d_numSteps==step"},
      {"a word among the numbers", "mappos0 = <string> \"1,1,two,2\"\n", "mappos0", "Bad herd route"},
      {"a negative cell", "mappos0 = <string> \"1,1,-2,2\"\n", "mappos0", "Bad herd route"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.writeFile("level.scr", std::string("[HERD_ROUTES]\nroute0 = <int> 1\n") + c.keys);
    const CHerdRouteImporter importer = readRoutes("level.scr");
    AssertCapture asserts;
    CHerdRoute route;
    route.d_numSteps = 77;
    EXPECT_FALSE(importer.buildRoute(0, route, 600.0f, 100.0f));
    EXPECT_EQ(route.d_numSteps, 77u);  // a refused route is left as it was
    ASSERT_EQ(asserts.count(), 1u);
    const std::string& message = asserts.failures()[0].message;
    EXPECT_EQ(message.rfind(std::string("level.scr: [HERD_ROUTES] ") + c.key + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.report), std::string::npos) << message;
  }

  // Cell (1, 1) with spacing 100 in a 600 landscape, rim offset and y mirrored; empty grass.
  scratch.writeFile("level.scr",
                    "[HERD_ROUTES]\ninverty = <int> 1\naddrimoffset = <int> 1\nroute2 = <int> 1\n"
                    "mappos2 = <string> \"1,1, 3,0\"\nrest0pos2 = <string> \"0,1,1,0\"\n");
  const CHerdRouteImporter importer = readRoutes("level.scr");
  CHerdRoute route;
  AssertCapture asserts;
  ASSERT_TRUE(importer.buildRoute(2, route, 600.0f, 100.0f));
  EXPECT_FLOAT_EQ(route.d_steps[0].x, 200.0f);
  EXPECT_FLOAT_EQ(route.d_steps[0].y, 400.0f);
  for (const CHerdRoute::Step& s : route.d_steps) EXPECT_EQ(s.next[CHerdRoute::GRASS], 0xFFFF);
  EXPECT_EQ(route.d_steps[1].next[CHerdRoute::REST0], 0);
  // Absent routes and indices past the five are no routes.
  EXPECT_FALSE(importer.buildRoute(0, route, 600.0f, 100.0f));
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_FALSE(importer.buildRoute(5, route, 600.0f, 100.0f));
  EXPECT_TRUE(asserts.sawExpression("idx<MAX_ROUTES"));
}

TEST_F(HerdTest, OverlongTextsAreRefusedAndAPresentRouteNeedsAnActivity) {
  scratch.writeFile("level.scr", "[HERD_ROUTES]\nroute1 = <int> 1\nmappos1 = <string> \"" +
                                     std::string(600, '1') + "\"\nroute3 = <int> 1\nmappos3 = <string> \"1,1,2,2\"\n");
  AssertCapture asserts;
  CHerdRouteImporter importer = readRoutes("level.scr");
  EXPECT_STREQ(importer.d_data[1].mapPos, "");
  EXPECT_EQ(asserts.count(), 1u);
  importer.validate();
  EXPECT_EQ(asserts.count(), 3u);  // routes 1 and 3 name no activity
}

TEST_F(HerdTest, ManagerHoldsAHundredHerdsByName) {
  auto* herds = new CHerdResourceManager;
  ASSERT_TRUE(manager->registerResourceManager(herds));
  std::uint32_t typeId = 0;
  EXPECT_TRUE(herds->getTypeIdByName("herd_BASIC", &typeId));
  EXPECT_EQ(typeId, HERD_BASIC);
  EXPECT_FALSE(herds->getTypeIdByName("Herd", &typeId));
  TObjectDefinition def;
  EXPECT_STREQ(herds->getDefinition(&def, 0)->name, "Herd_Basic");
  EXPECT_EQ(herds->getDefinition(&def, 1)->typeId, 0u);
  std::vector<std::uint32_t> handles;
  // The first through the object manager by its name, the rest straight from the table.
  std::uint32_t first = 0;
  ASSERT_TRUE(manager->createObjectNamedWithHandle(&first, "Herd_Basic", 0));
  EXPECT_EQ(first, 0x03000000u);
  for (std::uint32_t i = 1; i < CHerdResourceManager::MAX_HERDS; ++i) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(herds->instantiateResource(HERD_BASIC, &handle, 1)) << i;
    handles.push_back(handle);
  }
  EXPECT_EQ(handles[6], 0x03000007u);
  std::uint32_t extra = 0;
  EXPECT_FALSE(herds->instantiateResource(HERD_BASIC, &extra, 1));
  CHerd* herd = acquire<CHerd>(handles[6]);
  ASSERT_TRUE(herd);
  EXPECT_EQ(herd->d_team, 2);
  Vector3 at;
  EXPECT_TRUE(herd->GetCurrentPosition(at));
  // A freed slot is the next one taken.
  EXPECT_TRUE(herds->releaseResource(handles[6]));
  EXPECT_FALSE(herds->releaseResource(handles[6]));
  ASSERT_TRUE(herds->instantiateResource(HERD_BASIC, &extra, 1));
  EXPECT_EQ(extra, handles[6]);
}

// A herd made as the level makes its herds is stepped by the object manager: its centre
// follows its members.
TEST_F(HerdTest, TheObjectManagersStepMovesTheCentreWithTheMembers) {
  ASSERT_TRUE(manager->registerResourceManager(new CHerdResourceManager));
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->createObjectOfTypeWithHandle(&handle, HERD_BASIC, 0));
  CHerd* herd = acquire<CHerd>(handle);
  ASSERT_TRUE(herd);
  Member a(Vector3(1000, 2000, 0), Vector3(1, 0, 0)), b(Vector3(1400, 2600, 0), Vector3(1, 0, 0));
  herd->addAnimal(&a);
  herd->addAnimal(&b);
  manager->update();
  EXPECT_FLOAT_EQ(herd->d_centre.x, 1200.0f);
  EXPECT_FLOAT_EQ(herd->d_centre.y, 2300.0f);
  a.position = Vector3(3000, 2000, 0);
  manager->update();
  EXPECT_FLOAT_EQ(herd->d_centre.x, 2200.0f);
  // Stepped, never filed: the landscape has no place for a herd, and it is not deleted.
  EXPECT_TRUE(herd->d_enabled);
  EXPECT_EQ(acquire<CHerd>(handle), herd);
  herd->removeAnimal(&a);
  herd->removeAnimal(&b);
}

// A herd walks its route: once its centre comes within the position tolerance of the current
// step, the route moves on to the step grazing names there, or to the list's next step.
TEST_F(HerdTest, TheRouteMovesOnWhenTheHerdReachesItsStep) {
  CHerd herd;
  auto route = std::make_unique<CHerdRoute>();
  route->d_numSteps = 3;
  const float xs[3] = {0.0f, 5000.0f, 10000.0f};
  for (std::uint32_t i = 0; i < 3; ++i) route->d_steps[i].x = xs[i];
  route->d_steps[0].next[CHerdRoute::GRASS] = 2;  // grazing leads from step 0 to step 2
  route->d_steps[2].next[CHerdRoute::WATER] = 2;  // names only itself: on to the list's next
  herd.setRoute(std::move(route));
  herd.d_posTolerance = 300.0f;
  Member a(Vector3(-100, 0, 0), Vector3(1, 0, 0)), b(Vector3(100, 250, 0), Vector3(1, 0, 0));
  herd.addAnimal(&a);
  herd.addAnimal(&b);
  auto steps = [&](const std::vector<float>& centreXs) {
    std::vector<std::uint32_t> out;
    for (float x : centreXs) {
      a.position.x = x - 100.0f;
      b.position.x = x + 100.0f;
      herd.updateCentre();
      out.push_back(herd.getRoute()->d_currentStep);
    }
    return out;
  };
  // Centre (0, 125): inside 300 of step 0. At 9700 the centre is just outside 300 of step 2
  // (300 along x, 125 across), at 9800 inside; step 0 is reached again at 200.
  EXPECT_EQ(steps({0.0f, 3000.0f, 9700.0f, 9800.0f, 9900.0f, 200.0f}),
            (std::vector<std::uint32_t>{2, 2, 2, 0, 0, 2}));
  Vector3 target;
  herd.getTargetPosition(target);
  EXPECT_EQ(target.x, 10000.0f);
  herd.removeAnimal(&a);
  herd.removeAnimal(&b);
}

// Steps closer together than the position tolerance: the herd standing at one step reaches
// it once and heads for the next; that one counts as reached only halfway along the leg to
// it, not at once (else the route moved on every update while the herd stood).
TEST_F(HerdTest, ARouteOfCloseStepsMovesOnOnlyAsTheHerdWalksIt) {
  CHerd herd;
  auto route = std::make_unique<CHerdRoute>();
  route->d_numSteps = 3;
  const float xs[3] = {0.0f, 400.0f, 800.0f};
  for (std::uint32_t i = 0; i < 3; ++i) route->d_steps[i].x = xs[i];
  herd.setRoute(std::move(route));
  herd.d_posTolerance = 1200.0f;
  Member a(Vector3(-50, 0, 0), Vector3(1, 0, 0)), b(Vector3(50, 0, 0), Vector3(1, 0, 0));
  herd.addAnimal(&a);
  herd.addAnimal(&b);
  auto steps = [&](const std::vector<float>& centreXs) {
    std::vector<std::uint32_t> out;
    for (float x : centreXs) {
      a.position.x = x - 50.0f;
      b.position.x = x + 50.0f;
      herd.updateCentre();
      out.push_back(herd.getRoute()->d_currentStep);
    }
    return out;
  };
  // Standing at step 0 for three updates: step 1 is the target throughout. Step 1 (a leg of
  // 400) is reached within 200 of it, step 2 likewise, then step 0 (a leg of 800) within 400.
  EXPECT_EQ(steps({0.0f, 0.0f, 0.0f, 150.0f, 250.0f, 250.0f, 650.0f, 500.0f, 350.0f}),
            (std::vector<std::uint32_t>{1, 1, 1, 1, 2, 2, 0, 0, 1}));
  herd.removeAnimal(&a);
  herd.removeAnimal(&b);
}

TEST_F(HerdTest, CentreDirectionRadiusAndDanger) {
  CHerd herd;
  Member a(Vector3(0, 0, 0), Vector3(1, 0, 0)), b(Vector3(30, 40, 0), Vector3(0, 1, 0)),
      c(Vector3(60, -10, 9), Vector3(0, 1, 0));
  herd.updateCentre();  // no members: nothing moves
  EXPECT_EQ(herd.d_direction.x, 1.0f);
  for (Member* m : {&a, &b, &c}) herd.addAnimal(m);
  herd.updateCentre();
  // numpy: mean of the points, the unit sum of (1,0,0), (0,1,0), (0,1,0), the largest distance.
  EXPECT_FLOAT_EQ(herd.d_centre.x, 30.0f);
  EXPECT_FLOAT_EQ(herd.d_centre.y, 10.0f);
  EXPECT_FLOAT_EQ(herd.d_centre.z, 3.0f);
  EXPECT_NEAR(herd.d_direction.x, 0.4472136f, 1e-6f);
  EXPECT_NEAR(herd.d_direction.y, 0.8944272f, 1e-6f);
  EXPECT_NEAR(herd.d_radius, 36.551334f, 1e-4f);
  Vector3 target;
  herd.getTargetPosition(target);
  EXPECT_EQ(target.x, 30.0f);

  herd.reportDanger(0x02000005, &b);
  herd.clearDanger(&a);
  EXPECT_EQ(herd.d_dangerHandle, 0x02000005u);
  herd.removeAnimal(&b);  // the reporter leaves: so does the danger
  EXPECT_EQ(herd.d_dangerHandle, 0u);
  EXPECT_EQ(herd.d_pDangerReporter, nullptr);

  // All at one point facing opposite ways: radius 0 and a defined direction.
  a.position = c.position = Vector3(5, 5, 5);
  a.direction = Vector3(1, 0, 0);
  c.direction = Vector3(-1, 0, 0);
  herd.updateCentre();
  EXPECT_EQ(herd.d_radius, 0.0f);
  EXPECT_FLOAT_EQ(herd.d_direction.lengthSquared(), 1.0f);
  herd.removeAnimal(&a);
  herd.removeAnimal(&c);
  EXPECT_DEATH(herd.removeAnimal(&a), "not in");
}

}  // namespace herd_test
