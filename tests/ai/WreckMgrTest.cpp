// The wreck manager: where wrecks may go, how many, their smoke, corpses, the precache script
// and the saved Wrecks block.
#include "PathWorldFixture.h"
#include "support/PipeWatchdog.h"
#include "support/AssertCapture.h"

#include <filesystem>
#include <functional>

namespace wreck_mgr_test {

using namespace path_world;
using testing_support::AssertCapture;

namespace {

const Matrix3x3 IDENTITY;
constexpr std::uint32_t FORCED = WRECK_FORCED | WRECK_KEEP_HEIGHT;

std::string wrecksText(const std::string& body) { return "Wrecks\n{\n" + body + "}\n"; }
std::string wreckEntry(int number, float x, const char* extra, bool withPriority = true, int priority = 1) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Wreck%03d\n{\nPosition\t%g, 0, 0\nOrientation\t1, 0, 0, 0, 1, 0, 0, 0, 1\nFlags\t26\nFadeDist\t50\n"
                "DrawDist\t90\nModel\tmodels\\hulk.rsm\n%s%s}\n",
                number, static_cast<double>(x),
                withPriority ? ("Priority\t" + std::to_string(priority) + "\n").c_str() : "", extra);
  return text;
}

}  // namespace

class WreckTest : public PathWorld {
 protected:
  CWreckMgr* wrecks() { return CWreckMgr::Instance(); }
  std::uint32_t model(const char* name = "models\\hulk.rsm") {
    std::uint32_t typeId = 0;
    EXPECT_TRUE(wrecks()->precacheWreck(name, &typeId));
    return typeId;
  }
  bool place(const Vector3& at, std::uint32_t flags, std::uint32_t priority = 1) {
    return wrecks()->spawnWreck(at, IDENTITY, model(), nullptr, flags, -1.0f, -1.0f, priority);
  }
  TestWreck* wreck(std::uint32_t priority, std::size_t index) {
    return acquire<TestWreck>(wrecks()->getWrecks(priority)[index]);
  }
  bool loadBlock(const std::string& text) {
    std::string copy = text;
    char* cursor = copy.data();
    CBlock* block = nullptr;
    if (!parseBlock(&cursor, &block, 0, 8) || !block) return false;
    std::unique_ptr<CBlock> owned(block);
    return wrecks()->loadWrecks(block);
  }
};

TEST_F(WreckTest, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the 65th priority-1 wreck is refused; priority 0 has no limit",
       [&] {
         for (int i = 0; i < 64; ++i) ASSERT_TRUE(place(Vector3(i * 10.0f, 0, 0), FORCED));
         EXPECT_FALSE(place(Vector3(0, 0, 0), FORCED));
         for (int i = 0; i < 70; ++i) ASSERT_TRUE(place(Vector3(i * 10.0f, 0, 0), FORCED, 0));
         EXPECT_EQ(wrecks()->getNumWrecks(1), 64u);
         EXPECT_EQ(wrecks()->getWreckCount(), 134u);
       }},
      {"200 above the ground is refused; 100 above is placed and settles",
       [&] {
         landscape.flatHeight = 20.0f;
         EXPECT_FALSE(place(Vector3(0, 0, 220), 0));
         ASSERT_TRUE(place(Vector3(0, 0, 120), 0));
         TestWreck* w = wreck(1, 0);
         EXPECT_EQ(w->d_flags & WRECK_SETTLE, WRECK_SETTLE);
         EXPECT_EQ(w->d_settled, 0);
         // Centre at the position: the settle height is the ground plus a quarter of the radius.
         EXPECT_FLOAT_EQ(w->d_targetHeight, 20.0f + TestWreck::RADIUS * 0.25f);
         EXPECT_TRUE(place(Vector3(900, 0, 400), WRECK_KEEP_HEIGHT));
         EXPECT_EQ(wreck(1, 1)->d_settled, 1);
       }},
      {"refused near a unit, a wreck, a generic static object or a used path",
       [&] {
         spawn(UNIT, Vector3(0, 0, 0));
         EXPECT_FALSE(place(Vector3(250, 0, 0), 0));
         EXPECT_TRUE(place(Vector3(350, 0, 0), 0));
         EXPECT_FALSE(place(Vector3(600, 0, 0), 0));  // the wreck at 350
         spawn(GENERIC_STATIC, Vector3(2000, 0, 0));
         EXPECT_FALSE(place(Vector3(2100, 0, 0), 0));
         ASSERT_TRUE(loadPathText(pathsText({pathText("road", {{5000, 0, 0, 20, ""}, {5000, 1000, 0, 20, ""}})})));
         EXPECT_TRUE(place(Vector3(5200, 500, 0), 0));  // nobody uses the road yet
         paths()->addPathUser(0, spawn(MOVER, Vector3(-9000, 0, 0))->getResourceHandle());
         EXPECT_FALSE(place(Vector3(5200, 600, 0), 0));
         EXPECT_TRUE(place(Vector3(5200, 600, 0), WRECK_FORCED));
       }},
      {"placed beside a tree clump or the player machine",
       [&] {
         spawn(TREE_CLUMP, Vector3(0, 0, 0));
         spawn(0x02000002, Vector3(0, 50, 0));
         EXPECT_TRUE(place(Vector3(10, 10, 0), 0));
       }},
      {"the ninth wreck smoke releases the first",
       [&] {
         std::vector<std::uint32_t> smoke;
         for (int i = 0; i < 9; ++i) {
           ASSERT_TRUE(wrecks()->spawnWreckEffect("wrecksmoke", Vector3(i * 1.0f, 0, 0), IDENTITY));
           smoke.push_back(wrecks()->getEffectHandle(static_cast<std::uint32_t>(i % 8)));
         }
         EXPECT_EQ(acquire<testing_support::RecordingEffect>(smoke[0]), nullptr);
         auto* ninth = acquire<testing_support::RecordingEffect>(smoke[8]);
         ASSERT_NE(ninth, nullptr);
         EXPECT_FLOAT_EQ(ninth->startedAt.x, 8.0f);
         EXPECT_NE(acquire<testing_support::RecordingEffect>(smoke[1]), nullptr);
         EXPECT_FALSE(wrecks()->spawnWreckEffect("nosuchsmoke", Vector3(0, 0, 0), IDENTITY));
       }},
      {"40 saved: the oldest 32; 0x02 dropped with 0x20",
       [&] {
         for (int i = 0; i < 40; ++i) {
           const std::uint32_t extra = i == 3 ? WRECK_SAVE_UNFORCED : 0;
           ASSERT_TRUE(place(Vector3(i * 10.0f, 0, 0), FORCED | WRECK_SAVED | extra));
         }
         std::unique_ptr<CBlock> saved(wrecks()->saveWrecks());
         std::int32_t count = 0;
         ASSERT_TRUE(saved->parseInt("NumWrecks", &count));
         EXPECT_EQ(count, 32);
         CBlock* last = nullptr;
         ASSERT_TRUE(saved->findSubBlock("Wreck031", &last));
         Vector3 position;
         ASSERT_TRUE(last->parseVector("Position", &position));
         EXPECT_FLOAT_EQ(position.x, 310.0f);
         CBlock* fourth = nullptr;
         ASSERT_TRUE(saved->findSubBlock("Wreck003", &fourth));
         std::int32_t flags = 0, priority = 0;
         ASSERT_TRUE(fourth->parseInt("Flags", &flags));
         EXPECT_EQ(static_cast<std::uint32_t>(flags), WRECK_KEEP_HEIGHT | WRECK_SAVED | WRECK_SAVE_UNFORCED);
         ASSERT_TRUE(fourth->parseInt("Priority", &priority));
         EXPECT_EQ(priority, 1);
         char name[64] = {};
         ASSERT_TRUE(fourth->parseString("Model", name, sizeof name));
         EXPECT_STREQ(name, "models\\hulk.rsm");
       }},
      {"no Priority and Priority 7 both load at priority 1; an unknown model is skipped",
       [&] {
         model();
         EXPECT_TRUE(loadBlock(wrecksText(wreckEntry(0, 0, "", false) + wreckEntry(1, 500, "", true, 7) +
                                          wreckEntry(2, 1000, "", true, -1) + "NumWrecks\t3\n")));
         EXPECT_EQ(wrecks()->getNumWrecks(1), 3u);
         std::string unknown = wreckEntry(3, 1500, "");
         unknown.replace(unknown.find("hulk"), 4, "gone");
         EXPECT_TRUE(loadBlock(wrecksText(unknown + "NumWrecks\t4\n")));
         EXPECT_EQ(wrecks()->getNumWrecks(1), 3u);
         TestWreck* first = wreck(1, 0);
         EXPECT_FLOAT_EQ(first->getFadeDistance(), 50.0f);
         EXPECT_FLOAT_EQ(first->getDrawDistance(), 90.0f);
       }},
      {"a missing Wreck001 restores the other two; a corrupt count costs nothing",
       [&] {
         model();
         EXPECT_TRUE(loadBlock(wrecksText(wreckEntry(0, 0, "") + wreckEntry(2, 1000, "") + "NumWrecks\t3\n")));
         EXPECT_EQ(wrecks()->getNumWrecks(1), 2u);
         EXPECT_TRUE(loadBlock(wrecksText(wreckEntry(5, 3000, "") + "NumWrecks\t2147483647\n")));
         EXPECT_EQ(wrecks()->getNumWrecks(1), 3u);
         AssertCapture capture;
         EXPECT_TRUE(loadBlock(wrecksText("Wreck000\n{\nPosition\t0, 0, 0\n}\nNumWrecks\t1\n")));
         EXPECT_TRUE(capture.sawExpression("0"));
         EXPECT_EQ(wrecks()->getNumWrecks(1), 3u);
       }},
      {"corpse id 0x7fffffff leaves nothing",
       [&] {
         std::uint32_t id = 0;
         wrecks()->registerCorpseModel("models\\corpse.rsm", &id);
         EXPECT_EQ(id, 0u);
         EXPECT_FALSE(wrecks()->spawnCorpse(CWreckMgr::NO_CORPSE, Vector3(0, 0, 0), IDENTITY, 1.0f, 2.0f));
         EXPECT_FALSE(wrecks()->spawnWreckCorpse(CWreckMgr::NO_CORPSE, Vector3(0, 0, 0), IDENTITY, 1.0f, 2.0f, 0x42));
         EXPECT_EQ(wrecks()->getWreckCount(), 0u);
         EXPECT_EQ(effects->getNumLive(), 0u);
         EXPECT_TRUE(wrecks()->spawnWreckCorpse(id, Vector3(0, 0, 0), IDENTITY, 1.0f, 2.0f, 0x42));
         EXPECT_EQ(wrecks()->getNumWrecks(2), 1u);
         EXPECT_EQ(wreck(2, 0)->d_flags, 0x42u | WRECK_SAVED | WRECK_SETTLE);
         EXPECT_TRUE(wrecks()->spawnCorpse(id, Vector3(0, 0, 0), IDENTITY, 1.0f, 2.0f));
         EXPECT_EQ(effects->getNumLive(), 0u);  // the corpse fades on its own
         AssertCapture capture;
         EXPECT_FALSE(wrecks()->spawnCorpse(5, Vector3(0, 0, 0), IDENTITY, 1.0f, 2.0f));
         EXPECT_TRUE(capture.sawMessage("Invalid corpse ID"));
         // The same model twice is one corpse type; the table holds 32, a 33rd gets none.
         wrecks()->registerCorpseModel("models\\corpse.rsm", &id);
         EXPECT_EQ(id, 0u);
         for (int i = 1; i < 32; ++i) {
           wrecks()->registerCorpseModel(("models\\corpse" + std::to_string(i) + ".rsm").c_str(), &id);
           EXPECT_EQ(id, static_cast<std::uint32_t>(i));
         }
         wrecks()->registerCorpseModel("models\\corpse32.rsm", &id);
         EXPECT_EQ(id, CWreckMgr::NO_CORPSE);
         EXPECT_EQ(wrecks()->getNumCorpseTypes(), 32u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tearDown();
    build();
    c.run();
  }
}

TEST_F(WreckTest, DeathWeaponsLeaveSmokingWrecksAndRestartsClearThem) {
  TDeathWreckRecord record;
  record.position = Vector3(100, 0, 0);
  record.modelTypeId = model();
  record.flags = WRECK_WITH_EFFECT | WRECK_OWN_DISTANCES | WRECK_SAVED;
  CWreckMgr::onDeathWreck(&record);
  EXPECT_EQ(wrecks()->getWreckCount(), 0u);  // the record asked for none
  record.leaveWreck = 1;
  CWreckMgr::onDeathWreck(&record);
  ASSERT_EQ(wrecks()->getNumWrecks(1), 1u);
  EXPECT_FLOAT_EQ(wreck(1, 0)->getFadeDistance(), -1.0f);  // 0x08 is dropped: the defaults
  EXPECT_NE(wrecks()->getEffectHandle(0), 0xffffffffu);

  // Gibs and sparks run out by themselves: nothing of them is kept.
  std::uint32_t gibs = 0;
  ASSERT_TRUE(manager->getTypeIdByNameInManager(CWreckMgr::EFFECT_MANAGER_ID, "gibs", &gibs));
  const std::uint32_t live = effects->getNumLive();
  EXPECT_TRUE(wrecks()->spawnDamageEffect(gibs, Vector3(0, 0, 0), nullptr, 3.0f));
  EXPECT_EQ(effects->getNumLive(), live);

  const std::uint32_t handle = wrecks()->getWrecks(1)[0];
  wrecks()->reset();
  EXPECT_EQ(wrecks()->getWreckCount(), 0u);
  EXPECT_EQ(wrecks()->getEffectHandle(0), 0xffffffffu);
  manager->update();
  EXPECT_EQ(acquire<TestWreck>(handle), nullptr);
}

TEST_F(WreckTest, ThePrecacheScriptIsWrittenByteForByteAndReadBack) {
  std::filesystem::create_directories("data/levels/vale");
  wrecks()->writeCacheFile("data\\levels\\vale\\wreckcache.txt");
  model("models\\hulk.rsm");
  model("models\\tank.rsm");
  model("models\\hulk.rsm");  // written twice
  wrecks()->finishCacheFile();
  EXPECT_EQ(scratch.readFile("data/levels/vale/wreckcache.txt"),
            "// Auto-generated file, do not edit.\r\nwrecklist\r\n{\r\n\tmodel\tmodels\\hulk.rsm\r\n"
            "\tmodel\tmodels\\tank.rsm\r\n\tmodel\tmodels\\hulk.rsm\r\n}\r\n");
  {
    AssertCapture capture;
    model("models\\late.rsm");
    EXPECT_TRUE(capture.sawMessage("Tried to load wreck model after precache done"));
  }

  // The next run reads the script and has the models before any wreck asks.
  tearDown();
  build();
  ASSERT_TRUE(wrecks()->readCacheFile("data\\levels\\vale\\wreckcache.txt"));
  std::uint32_t typeId = 0;
  EXPECT_TRUE(manager->getTypeIdByNameInManager(CWreckMgr::MODEL_MANAGER_ID, "models\\tank.rsm", &typeId));
  EXPECT_FALSE(wrecks()->readCacheFile("data\\levels\\vale\\missing.txt"));
  {
    AssertCapture capture;
    // A folder that cannot be made: a file holds its name.
    wrecks()->writeCacheFile("data\\levels\\vale\\wreckcache.txt\\x\\wreckcache.txt");
    EXPECT_TRUE(capture.sawMessage("Failed to write wreck cache file: data\\levels\\vale\\wreckcache.txt\\x\\wreckcache.txt"));
  }
  // A pipe in the script's place is replaced by the whole script, never opened and waited on.
  {
    testing_support::PipeWatchdog pipe("data/levels/vale/piped.txt");
    ASSERT_TRUE(pipe.made());
    wrecks()->writeCacheFile("data\\levels\\vale\\piped.txt");
    model("models\\tank.rsm");
    wrecks()->finishCacheFile();
    EXPECT_TRUE(pipe.stop()) << "the script's writer waited on the pipe";
    EXPECT_EQ(scratch.readFile("data/levels/vale/piped.txt"),
              "// Auto-generated file, do not edit.\r\nwrecklist\r\n{\r\n\tmodel\tmodels\\tank.rsm\r\n}\r\n");
  }
}

}  // namespace wreck_mgr_test
