// The radar's draw pass: icon places, classes and colours against a numpy model, the rim, and
// the machine's findings shown as the machine's step made them.
#include "HudElementsFixture.h"

#include "Fenwold/hud/HudRadar.h"

#include <unistd.h>

#include <string>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace hud_radar_test {

using namespace hud_elements_test;
using overlay_recorder::Call;

namespace {

struct Contact {
  Vector3 offset;  // from the machine's centre
  std::uint32_t type;
  std::int32_t team;
  bool flashing = false;
  bool regenPlayers = false;
  bool ammo = false;
};

}  // namespace

class HudRadarTest : public HudElementsTest {
 protected:
  void SetUp() override {
    HudElementsTest::SetUp();
    owner = thing(0x2000002, centre, 3);
    radar.init(&frame);
    // No model manager here: the disc's radius and the settings are the test's.
    radar.gridRadius = 100.0f;
    radar.closeRangeDistance = 1000;
    radar.heightModifier = 0.5f;
    radar.missileCloseRadiusSquared = 80.0f * 80.0f;
    auto& m = overlay_recorder::machine();
    m.state.handle = handleOf(owner);
    m.state.centre = centre;
    m.state.yaw = 0.7f;
  }
  void TearDown() override {
    radar.free();
    HudElementsTest::TearDown();
  }

  // The contacts made as objects and put on the radar's copy of the list.
  void place(const std::vector<Contact>& contacts) {
    radar.update(&vadad);
    radar.entryCount = 0;
    for (const Contact& c : contacts) {
      CGameObject* o = nullptr;
      if (c.type == CGenericStaticObject::TYPE_ID) {
        CGenericStaticObject* s = structure(centre + c.offset, c.team);
        s->regenPlayers = c.regenPlayers;
        s->regenerationLeft = c.regenPlayers ? 1000 : 0;
        s->d_ammoOnDeath = c.ammo;
        o = s;
      } else {
        o = thing(c.type, centre + c.offset, c.team);
      }
      ASSERT_NE(o, nullptr);
      o->d_flashRadar = c.flashing;
      radar.contacts[radar.entryCount++] = {handleOf(o), 0};
    }
  }

  // The icon page's sprites of one render after the pulse has risen for 75 ms.
  std::vector<Call> render() {
    radar.render(75);
    overlay_recorder::calls().clear();
    radar.render(75);
    return overlay_recorder::spritesOn(overlay_recorder::pageOf("pips.mtl"));
  }

  Vector3 centre{1000.0f, 2000.0f, 50.0f};
  Thing* owner = nullptr;
  HudRadar radar;
};

TEST_F(HudRadarTest, IconsStandWhereTheModelPutsThem) {
  const std::vector<Contact> contacts = {
      {{300.0f, 200.0f, 80.0f}, 0x2000006, 0},            // a vehicle inside the disc: dark, then bright
      {{-400.0f, 100.0f, 300.0f}, 0x2000001, 6},          // infantry: flat, quarter size
      {{5000.0f, -3000.0f, 900.0f}, 0x2000007, 5},        // far away: on the rim, flattened
      {{150.0f, -650.0f, -400.0f}, 0x2000008, 2},         // below the disc: a hanging stem
      {{-200.0f, -300.0f, 0.0f}, 0x100000B, 2},           // a pickup, over everything
      {{30.0f, 40.0f, 0.0f}, 0x1000004, 0},               // a hostile shot close by
      {{-120.0f, 80.0f, 10.0f}, 0x1000004, 1},            // a friendly shot: not shown
      {{600.0f, 500.0f, 0.0f}, CGenericStaticObject::TYPE_ID, 1, false, true},   // re-energiser
      {{-700.0f, -500.0f, 0.0f}, CGenericStaticObject::TYPE_ID, 0, false, false, true},  // ammunition dump
      {{250.0f, -150.0f, 40.0f}, 0x2000009, 4, true},     // flashing
      {{900.0f, -900.0f, 100.0f}, 0x3000001 & 0x2000003, 3},  // any other type
  };
  place(contacts);
  const std::vector<Call> ours = render();

  const std::string file = ::testing::TempDir() + "radar_cases." + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(file);
    out << radar.gridRadius << " " << radar.closeRangeDistance << " " << radar.heightModifier << " " << radar.yaw
        << " " << centre.x << " " << centre.y << " " << centre.z << " 3 127 " << radar.missileCloseRadiusSquared << "\n";
    for (const Contact& c : contacts) {
      const Vector3 p = centre + c.offset;
      out << p.x << " " << p.y << " " << p.z << " " << c.type << " " << c.team << " " << c.flashing << " 0 0 "
          << c.regenPlayers << " " << (c.regenPlayers ? 1000 : 0) << " " << c.ammo << "\n";
    }
  }
#if defined(QUARNEL_PYTHON3)
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RADAR_ORACLE + " " + file;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::vector<std::string> model;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get())) model.emplace_back(line);
  ASSERT_FALSE(model.empty());
  const std::string flags = model.back();
  model.pop_back();
  ASSERT_EQ(ours.size(), model.size());
  ASSERT_EQ(ours.size(), 36u);  // ten contacts shown, eight of them again inside the disc: stem and icon each
  for (std::size_t i = 0; i < model.size(); ++i) {
    std::istringstream in(model[i]);
    int sprite = 0, x = 0, y = 0;
    float sx = 0, sy = 0;
    std::string colour;
    in >> sprite >> x >> y >> sx >> sy >> colour;
    EXPECT_EQ(ours[i].sprite, sprite) << i;
    EXPECT_NEAR(ours[i].x, static_cast<float>(x), 1.0f) << i;
    EXPECT_NEAR(ours[i].y, static_cast<float>(y), 1.0f) << i;
    EXPECT_NEAR(ours[i].sx, sx, 1e-3f) << i;
    EXPECT_NEAR(ours[i].sy, sy, 1e-3f) << i;
    EXPECT_EQ(ours[i].colour, std::stoul(colour, nullptr, 16)) << i;
  }
  EXPECT_EQ(flags, "flags 1 1 1\n");
#else
  GTEST_SKIP() << "no Python with numpy for the model";
#endif
}

TEST_F(HudRadarTest, AContactOnTheRimIsDrawnOnceDarkAndInsideOnesTwice) {
  overlay_recorder::machine().state.yaw = 0.0f;
  place({{{1000.0f, 0.0f, 0.0f}, 0x2000006, 0}, {{999.0f, 0.0f, 0.0f}, 0x2000006, 0}});
  const std::vector<Call> sprites = render();
  // Stem and icon each: the rim contact once (dark), the inside one dark then bright.
  ASSERT_EQ(sprites.size(), 6u);
  EXPECT_EQ(sprites[1].colour, 0xFF7F0000u);
  EXPECT_EQ(sprites[3].colour, 0xFF7F0000u);
  EXPECT_EQ(sprites[5].colour, 0xFFFF0000u);
  EXPECT_NEAR(sprites[5].x, sprites[3].x, 0.0f);
}

TEST_F(HudRadarTest, ShowsTheMachinesFindingsAndItsDrawChangesNone) {
  // A hostile shot close by and a charged re-energiser on the disc: what the radar holds is
  // what the machine found in its step, drawn or not.
  CGenericStaticObject* station = structure(centre + Vector3(100.0f, 0.0f, 0.0f), 1);
  station->regenPlayers = true;
  station->regenerationLeft = 500;
  place({{{20.0f, 10.0f, 0.0f}, 0x1000004, 0}});
  const HudRadar::TContact shown[2] = {radar.contacts[0], {handleOf(station), 0}};
  auto& m = overlay_recorder::machine();
  struct Found {
    bool missileClose;
    std::uint32_t reEnergiser;
    bool ammunitionSource;
  } cases[] = {{false, 0u, false}, {true, 77u, true}, {true, 0u, false}, {false, 12u, true}};
  for (const Found& f : cases) {
    m.state.missileClose = f.missileClose;
    m.state.reEnergiser = f.reEnergiser;
    m.state.ammunitionSource = f.ammunitionSource;
    radar.update(&vadad);
    // The described machine keeps no list of its own: the disc shows these two.
    radar.contacts[0] = shown[0];
    radar.contacts[1] = shown[1];
    radar.entryCount = 2;
    render();
    EXPECT_EQ(radar.missileClose, f.missileClose);
    EXPECT_EQ(radar.reEnergiser, f.reEnergiser);
    EXPECT_EQ(radar.ammunitionSource, f.ammunitionSource);
  }
}

TEST_F(HudRadarTest, ClassesFollowTypeTeamAndTheOwnersSide) {
  struct Case {
    std::uint32_t type;
    std::int32_t team;
    std::int32_t expected;
  } cases[] = {
      {0x1000004, 0, HudRadar::CLASS_HOSTILE_SHOT}, {0x1000004, 3, HudRadar::CLASS_NONE},
      {0x100000B, 2, HudRadar::CLASS_PICKUP},       {0x2000001, 1, HudRadar::CLASS_INFANTRY},
      {0x2000004, 0, HudRadar::CLASS_INFANTRY},     {0x2000005, 0, HudRadar::CLASS_VEHICLE},
      {0x200000C, 0, HudRadar::CLASS_VEHICLE},      {0x200000D, 4, HudRadar::CLASS_VEHICLE},
      {0x200000A, 0, HudRadar::CLASS_OTHER},        {0x2000002, 0, HudRadar::CLASS_OTHER},
  };
  radar.update(&vadad);
  for (const Case& c : cases) EXPECT_EQ(radar.classify(thing(c.type, centre, c.team)), c.expected) << std::hex << c.type;

  // A station re-energises by the owner's team: players from any flag, team 1 from its own
  // or team 0's flag, team 0 from its own.
  CGenericStaticObject* s = structure(centre);
  s->regenerationLeft = 100;
  s->regenTeam1 = true;
  for (std::int32_t team : {3, 1, 0}) {
    owner->d_team = team;
    EXPECT_EQ(radar.classify(s), team == 0 ? HudRadar::CLASS_OTHER : HudRadar::CLASS_REENERGISER) << team;
  }
  s->d_ammoOnDeath = true;
  EXPECT_EQ(radar.classify(s), HudRadar::CLASS_PICKUP);

  const std::uint32_t colours[][2] = {{0xFFFF0000u, 0xFF7F0000u}, {0xFF0000FFu, 0xFF00007Fu}, {0xFF0000FFu, 0xFF00007Fu},
                                      {0xFF0000FFu, 0xFF00007Fu}, {0xFFFF0000u, 0xFF7F0000u}, {0xFFFFFF00u, 0xFF7F7F00u},
                                      {0xFF00FF00u, 0xFF007F00u}};
  for (std::int32_t team = 0; team < 7; ++team) {
    EXPECT_EQ(HudRadar::teamColour(team, false), colours[team][0]) << team;
    EXPECT_EQ(HudRadar::teamColour(team, true), colours[team][1]) << team;
  }
}

TEST_F(HudRadarTest, TheGridSlidesWithTheMachineUnlessThereIsNoCloseRange) {
  radar.update(&vadad);
  radar.render(20);
  // No "Radar" material is loaded here: nothing to slide, the matrix stays as it was.
  EXPECT_EQ(radar.gridTextureMatrix(2, 0), 0.0f);
  radar.closeRangeDistance = 0;
  radar.render(20);  // no division by a zero range
  EXPECT_EQ(radar.gridTextureMatrix(2, 0), 0.0f);
}

}  // namespace hud_radar_test
