// The missile warning's judgement of a flight: a missile flown step by step the way the
// weapons move it (a step's move is its direction times its speed times the step) must warn
// the machine whatever its speed and the side it comes from, whether the machine's step runs
// before or after the missile's; one passing by beyond the reach never warns. And the reach
// comes from the HUD settings' Radar block.
#include "Fenwold/vadad/VadadRadarFindings.h"

#include "GameManagement/ReleaseWatcher.h"

#include "support/ScratchDir.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementKinds.h"
#include "weapons/WeaponElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace vadad_radar_findings_test {

namespace {

constexpr float STEP_SECONDS = 0.033f;
// RadarMissileCloseRadius 40: the warning's reach is 80.
constexpr float REACH = 80.0f;
// The machine's body: a missile this close has struck it.
constexpr float BODY_RADIUS = 10.0f;

// A fired element whose flight state the test moves itself.
class Missile final : public WeaponElement {
 public:
  Missile(const Vector3& at, const Vector3& heading, float speed) {
    std::memset(static_cast<void*>(&flight), 0, sizeof flight);
    flight.position = flight.previousPosition = at;
    flight.direction = heading;
    flight.speed = speed;
    drawData = &flight;
    d_team = 0;
  }
  ~Missile() override { drawData = nullptr; }
  // One step of flight; a missile whose move reaches the machine's body stops there.
  void fly(const Vector3& machine) {
    flight.previousPosition = flight.position;
    const Vector3 next = flight.position + flight.direction * (flight.speed * STEP_SECONDS);
    const Vector3 move = next - flight.position;
    const float along = std::max(0.0f, (machine - flight.position).dot(move) / move.lengthSquared());
    const Vector3 nearest = flight.position + move * std::min(along, 1.0f);
    if ((nearest - machine).length() <= BODY_RADIUS) {
      flight.position = nearest;
      flight.stopped = true;
    } else {
      flight.position = next;
    }
  }
  bool struck() const { return flight.stopped; }
  ProjectileDrawData flight;
};

bool warns(Missile& missile, const Vector3& machine) {
  TFlightSpan span;
  return flightSpanOf(&missile, STEP_SECONDS, &span) && closestApproachSquared(span, machine) < REACH * REACH;
}

struct Approach {
  const char* name;
  Vector3 from;  // where the missile starts, from the machine
};
const Approach APPROACHES[] = {
    {"from the side", {600.0f, 0.0f, 60.0f}},        {"from above", {0.0f, 0.0f, 600.0f}},
    {"from behind and below", {-500.0f, 0.0f, -300.0f}}, {"diagonally", {400.0f, 400.0f, 200.0f}},
    {"from far off", {3000.0f, -2000.0f, 400.0f}},
};
// Units a second: from a slow rocket to one that crosses the reach several times in a step.
const float SPEEDS[] = {150.0f, 900.0f, 2400.0f, 4800.0f, 9000.0f, 30000.0f, 120000.0f};

}  // namespace

TEST(VadadRadarFindingsTest, AMissileStrikingTheMachineWarnsWhateverItsSpeedAndWhicheverStepRunsFirst) {
  const Vector3 machine(2700.0f, 3400.0f, 120.0f);
  for (const Approach& a : APPROACHES) {
    for (float speed : SPEEDS) {
      SCOPED_TRACE(std::string(a.name) + " at " + std::to_string(speed));
      Vector3 heading = a.from * -1.0f;
      heading.normalise();
      Missile missile(machine + a.from, heading, speed);
      // The machine's step sees the missile either before its move of the step or after it;
      // the missile is gone once it has struck, so each order has one last look.
      bool warnedBeforeItsMove = false, warnedAfterItsMove = false;
      for (int step = 0; step < 2000 && !missile.struck(); ++step) {
        warnedBeforeItsMove = warnedBeforeItsMove || warns(missile, machine);
        missile.fly(machine);
        warnedAfterItsMove = warnedAfterItsMove || warns(missile, machine);
      }
      ASSERT_TRUE(missile.struck());
      EXPECT_TRUE(warnedBeforeItsMove);
      EXPECT_TRUE(warnedAfterItsMove);
    }
  }
}

TEST(VadadRadarFindingsTest, AMissilePassingByWarnsOnlyWithinTheReach) {
  const Vector3 machine(0.0f, 0.0f, 0.0f);
  struct Case {
    float missBy;
    bool warned;
  } cases[] = {{0.5f * REACH, true}, {0.95f * REACH, true}, {1.05f * REACH, false}, {3.0f * REACH, false}};
  for (const Case& c : cases) {
    for (float speed : SPEEDS) {
      SCOPED_TRACE("missing by " + std::to_string(c.missBy) + " at " + std::to_string(speed));
      // Flying along x, passing the machine at missBy to the side.
      Missile missile(Vector3(-2000.0f, c.missBy, 0.0f), Vector3(1.0f, 0.0f, 0.0f), speed);
      bool warned = false;
      while (missile.flight.position.x < 2000.0f) {
        warned = warned || warns(missile, machine);
        missile.fly(machine);
      }
      EXPECT_EQ(warned, c.warned);
    }
  }
}

TEST(VadadRadarFindingsTest, AMissilePutDownAtAContactPointBeyondTheMachineStillWarns) {
  // As the sample level's missile did at the spawn point (2700, 3400): seen 88 short of the
  // machine, then stopped at a contact point 257 past it, its previous position moved along.
  const Vector3 machine(2700.0f, 3400.0f, 212.0f);
  const Vector3 before(2779.0f, 3408.0f, 274.0f), after(2443.0f, 3422.0f, 219.0f);
  const TFlightSpan lastStep{{2793.0f, 3408.0f, 277.0f}, before, {2764.0f, 3408.0f, 272.0f}};
  const TFlightSpan struck{after, after, after};
  ASSERT_GT(closestApproachSquared(lastStep, machine), REACH * REACH);
  ASSERT_GT(closestApproachSquared(struck, machine), REACH * REACH);

  CMissileTracks tracks;
  tracks.follow(7, lastStep);
  tracks.endStep();
  const TFlightSpan followed = tracks.follow(7, struck);
  EXPECT_LT(closestApproachSquared(followed, machine), REACH * REACH);
  tracks.endStep();
  // Another missile's track is its own; one not seen for a step is forgotten.
  const TFlightSpan other = tracks.follow(8, struck);
  EXPECT_GT(closestApproachSquared(other, machine), REACH * REACH);
  tracks.endStep();
  tracks.endStep();
  EXPECT_EQ(tracks.size(), 0u);
  EXPECT_GT(closestApproachSquared(tracks.follow(7, struck), machine), REACH * REACH);
}

TEST(VadadRadarFindingsTest, AReleasedMissilesTrackEndsSoTheNextInItsSlotStartsWhereItIs) {
  // A missile struck the machine and was released the step after; the next missile made in its
  // slot (the same handle) is launched far off before its track was forgotten.
  const Vector3 machine(2700.0f, 3400.0f, 212.0f);
  const TFlightSpan struck{{2720.0f, 3400.0f, 212.0f}, {2705.0f, 3400.0f, 212.0f}, {2705.0f, 3400.0f, 212.0f}};
  const Vector3 launch(966.0f, 1152.0f, 1063.0f);
  const TFlightSpan launched{launch, launch, launch + Vector3(-5.0f, -7.0f, 2.0f)};
  ASSERT_GT(closestApproachSquared(launched, machine), REACH * REACH);

  CMissileTracks tracks;
  tracks.follow(7, struck);
  tracks.endStep();
  tracks.follow(7, struck);
  CReleaseWatcher::announceRelease(7);
  EXPECT_EQ(tracks.size(), 0u);
  tracks.endStep();
  const TFlightSpan next = tracks.follow(7, launched);
  EXPECT_GT(closestApproachSquared(next, machine), REACH * REACH) << "reached back to the struck missile";
  // Other missiles keep their tracks.
  tracks.follow(8, struck);
  CReleaseWatcher::announceRelease(7);
  EXPECT_EQ(tracks.size(), 1u);
}

TEST(VadadRadarFindingsTest, AStruckMissileOrAnObjectWithoutFlightLooksNoFurther) {
  // Stopped beside the machine, still heading through it: it has struck something else.
  Missile missile(Vector3(200.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), 30000.0f);
  missile.flight.stopped = true;
  TFlightSpan span;
  ASSERT_TRUE(flightSpanOf(&missile, STEP_SECONDS, &span));
  EXPECT_FLOAT_EQ(closestApproachSquared(span, Vector3(0.0f, 0.0f, 0.0f)), 200.0f * 200.0f);
  // Nothing at all: no span.
  EXPECT_FALSE(flightSpanOf(nullptr, STEP_SECONDS, &span));
}

TEST(VadadRadarFindingsTest, TheReachComesFromTheRadarBlockOrStaysOff) {
  testing_support::ScratchDir scratch;
  struct Case {
    const char* radarBlock;
    bool read;
    float reachSquared;
  } cases[] = {
      {"Radar\n{\n RadarCloseRangeDistance 1000\n RadarHieghtModifier 0.5\n RadarMissileCloseRadius 40\n}\n", true,
       6400.0f},
      {"Radar\n{\n RadarMissileCloseRadius 12.5\n}\n", true, 625.0f},
      {"Radar\n{\n RadarCloseRangeDistance 1000\n}\n", false, 0.0f},
      {"Other\n{\n RadarMissileCloseRadius 40\n}\n", false, 0.0f},
      {"Radar\n{\n RadarMissileCloseRadius 1e30\n}\n", false, 0.0f},
      {"Radar\n{\n RadarMissileCloseRadius nan\n}\n", false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radarBlock);
    scratch.writeFile("hud.ini", std::string("Hud\n{\n") + c.radarBlock + "}\n");
    CVadadRadarFindings findings;
    findings.setMissileCloseRadius(99.0f);
    EXPECT_EQ(findings.readSettings((scratch.path() + "/hud.ini").c_str()), c.read);
    EXPECT_FLOAT_EQ(findings.getMissileCloseRadiusSquared(), c.reachSquared);
  }
  CVadadRadarFindings missing;
  EXPECT_FALSE(missing.readSettings((scratch.path() + "/none.ini").c_str()));
  EXPECT_FLOAT_EQ(missing.getMissileCloseRadiusSquared(), 0.0f);
}

}  // namespace vadad_radar_findings_test
