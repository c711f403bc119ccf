// The control record's queries: axes with their response curves and the negative side
// winning, and the thresholds at which analog input counts as a press.
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadControls.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

namespace vadad_control_record_test {

namespace {

// Slot s is bit s of the second bank, the selections (30 to 33) bits 10 to 13 of the first,
// so that bit 5 of the first bank stays free for the no-move lock.
std::uint32_t codeOf(std::int32_t slot) {
  // Slot 5 becomes BANK1 with 0x20, while slot 31 becomes plain 1u << 11, 0x800, with no bank
  // flag. Each slot thus owns one bit of one bank, and a query that reads the wrong slot finds
  // nothing pushed.
  return slot < VC_SELECT_WEAPON_1 ? CInputMap::BANK1 | (1u << slot) : 1u << (slot - VC_SELECT_WEAPON_1 + 10);
}

// One input of a test row. The analog value and the two digital states are independent, so a row
// can push without holding, or press at value 0. By default an input is held but not newly
// pressed.
struct Push {
  std::int32_t slot;
  float value;
  bool held = true;
  bool pressed = false;
};

// Binds every slot of the record to its own code before each test, so a test only has to describe
// the pushes and then query the record against the map.
class VadadControlRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::int32_t s = 0; s < VC_SLOTS; ++s) record.mask[s] = codeOf(s);
  }
  // Replaces the whole input state, so a row never sees the pushes of the one before. The record
  // is left alone: a change a test makes to it lasts until that test ends.
  void input(const std::vector<Push>& pushes) {
    map.reset();
    for (const Push& p : pushes) {
      const std::uint32_t code = codeOf(p.slot);
      // The bank flag only selects the arrays. It must come off here, or it would be ORed into the
      // held and pressed words as an input of its own.
      const std::uint32_t bits = code & ~CInputMap::BANK1;
      const bool second = (code & CInputMap::BANK1) != 0;
      // Written directly: the input map's own setter also marks the action down.
      (second ? map.m_analog1 : map.m_analog0)[std::countr_zero(bits)] = p.value;
      // ORed in, so that several pushes of one row are down together.
      if (p.held) (second ? map.m_held1 : map.m_held0) |= bits;
      if (p.pressed) (second ? map.m_pressed1 : map.m_pressed0) |= bits;
    }
  }
  CVadadControlRecord record;
  CInputMap map;
};

TEST_F(VadadControlRecordTest, AxesCurveAndTheNegativeSideWins) {
  using Axis = float (CVadadControlRecord::*)(const CInputMap&) const;
  struct Row {
    const char* what;
    Axis axis;
    std::vector<Push> pushes;
    float expected;
  };
  // The curved results fit v * v / 500 with the sign put back: 250 gives 125, and 100 gives 20.
  // The stick axes first stretch 380 to 500, so 190 becomes 250 and then 125. With both sides
  // pushed the result is -20 from the left alone, not a difference of the two.
  const Row rows[] = {
      {"curve: half deflection gives a quarter", &CVadadControlRecord::curvedAxis0, {{VC_TURN_RIGHT, 250}}, 125},
      {"curve: full deflection", &CVadadControlRecord::curvedAxis0, {{VC_TURN_RIGHT, 500}}, 500},
      {"curve: the negative side", &CVadadControlRecord::curvedAxis0, {{VC_TURN_LEFT, 250}}, -125},
      {"both pushed: the negative side wins", &CVadadControlRecord::curvedAxis0,
       {{VC_TURN_LEFT, 100}, {VC_TURN_RIGHT, 500}}, -20},
      {"a negative side at 1e-6 counts as released", &CVadadControlRecord::linearAxis4,
       {{VC_STRAFE_LEFT, 0.000001f}, {VC_STRAFE_RIGHT, 300}}, 300},
      {"linear: raw value", &CVadadControlRecord::linearAxis4, {{VC_STRAFE_LEFT, 300}}, -300},
      {"linear: forward negative", &CVadadControlRecord::linearAxis10, {{VC_MOVE_FORWARD, 200}}, -200},
      {"linear: backward positive", &CVadadControlRecord::linearAxis10, {{VC_MOVE_BACKWARD, 40}}, 40},
      {"aim: up negative", &CVadadControlRecord::curvedAxis16, {{VC_AIM_UP, 500}}, -500},
      {"aim: down positive", &CVadadControlRecord::curvedAxis16, {{VC_AIM_DOWN, 250}}, 125},
      {"stick: 380 is full", &CVadadControlRecord::stickAxis12, {{VC_PLANE_AIM_UP, 380}}, -500},
      {"stick: 190 is a quarter", &CVadadControlRecord::stickAxis12, {{VC_PLANE_AIM_UP, 190}}, -125},
      {"stick: beyond 380 capped", &CVadadControlRecord::stickAxis14, {{VC_PLANE_TURN_RIGHT, 500}}, 500},
      {"stick: capped on the negative side", &CVadadControlRecord::stickAxis14, {{VC_PLANE_TURN_LEFT, 450}}, -500},
      {"nothing pushed", &CVadadControlRecord::stickAxis14, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    input(row.pushes);
    // The tolerance absorbs float rounding from the curve and the stick scaling, yet is far
    // smaller than the gap between a right and a wrong side.
    EXPECT_NEAR((record.*row.axis)(map), row.expected, 0.01f);
  }
}

TEST_F(VadadControlRecordTest, ThresholdsAndCombinations) {
  using Query = std::function<bool(const CVadadControlRecord&, const CInputMap&)>;
  // std::function takes the member pointer and receives the record as its first argument, which is
  // why the rows are called as row.query(record, map).
  const Query forwardFirm = &CVadadControlRecord::forwardFirm;
  const Query combo19 = &CVadadControlRecord::combo19;
  const Query combo22 = &CVadadControlRecord::combo22;
  const Query anySelection = &CVadadControlRecord::anySelection;
  const Query anyPositive10 = &CVadadControlRecord::anyPositive10;
  const Query bothBelow25 = &CVadadControlRecord::bothBelow25;
  const Query active23 = &CVadadControlRecord::active23;
  struct Row {
    const char* what;
    Query query;
    std::vector<Push> pushes;
    bool expected;
  };
  // Limits are tested from both sides: 51 and 52 for firm forward, 400 and 401 for a combination,
  // 450 and 451 for a selection. The no-move limit excludes 25 itself, so 24.9 still passes.
  const Row rows[] = {
      {"forward firm at 51: no", forwardFirm, {{VC_FREE_AIM, 51}}, false},
      {"forward firm at 52", forwardFirm, {{VC_FREE_AIM, 52}}, true},
      {"forward firm needs the hold", forwardFirm, {{VC_FREE_AIM, 300, false, true}}, false},
      {"combo with slot 18 held", combo19, {{VC_MANOEUVRE, 500}, {VC_MANOEUVRE_LEFT, 401}}, true},
      {"combo with slot 18 only pressed", combo22, {{VC_MANOEUVRE, 500, false, true}, {VC_MANOEUVRE_DOWN, 500}},
       true},
      {"combo without slot 18", combo19, {{VC_MANOEUVRE_LEFT, 500}}, false},
      {"combo at 400: no", combo19, {{VC_MANOEUVRE, 500}, {VC_MANOEUVRE_LEFT, 400}}, false},
      {"combo of another direction", combo22, {{VC_MANOEUVRE, 500}, {VC_MANOEUVRE_LEFT, 500}}, false},
      {"selection pressed", anySelection, {{VC_SELECT_WEAPON_4, 0, false, true}}, true},
      {"selection pushed past 450", anySelection, {{VC_SELECT_WEAPON_2, 451, false}}, true},
      {"selection at 450 unpressed: no", anySelection, {{VC_SELECT_WEAPON_2, 450}}, false},
      {"move input: backward above 0", anyPositive10, {{VC_MOVE_BACKWARD, 1}}, true},
      {"move input: none", anyPositive10, {}, false},
      {"no move: both below 25", bothBelow25, {{VC_MOVE_FORWARD, 24.9f}, {VC_MOVE_BACKWARD, 10}}, true},
      {"no move: forward at 25", bothBelow25, {{VC_MOVE_FORWARD, 25}}, false},
      {"jump pressed counts as active", active23, {{VC_JUMP, 0, false, true}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    input(row.pushes);
    EXPECT_EQ(row.query(record, map), row.expected);
  }
}

TEST_F(VadadControlRecordTest, LocksAndUnboundSlots) {
  // The brain's suppress flag turns the firm-forward query off whatever the input.
  input({{VC_FREE_AIM, 500}});
  // A push of 500 is well past the 52 that suffices elsewhere, so only this flag can make the
  // query false.
  record.freeAimDisabled = 1;
  EXPECT_FALSE(record.forwardFirm(map));

  // Bit 0x20 of the first bank held is a no-move lock of its own.
  input({});
  // Checked before the bit is set, to show that the idle map alone does not lock.
  EXPECT_TRUE(record.bothBelow25(map));
  // Bit 5 belongs to no slot in codeOf, so setting it moves no bound action.
  map.m_held0 |= 0x20u;
  EXPECT_FALSE(record.bothBelow25(map));

  // An unbound slot (code 0) reads as idle even when every bit is down.
  record.mask[VC_TRANSFORM] = 0;
  map.m_pressed0 = map.m_held0 = ~0u;
  map.m_pressed1 = map.m_held1 = ~0u;
  EXPECT_FALSE(record.pressed28(map));
  EXPECT_EQ(record.value(map, VC_TRANSFORM), 0.0f);
}

}  // namespace

}  // namespace vadad_control_record_test
