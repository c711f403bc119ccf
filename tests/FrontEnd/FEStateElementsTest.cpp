// The state-holding kinds' message tables (indirector, multitext, value image, multi-image):
// stepping with and without clamp, Set, Clone, Disable through the in-maps, which messages
// run the change list, which post a game message, which restart the material's animation;
// and the values that must be refused because the kinds index their arrays with them.
#include "StateElementFixture.h"

#include "D3DCore8/StateBlocks.h"

namespace fe_state_elements_test {

using namespace fe_test;

namespace {

std::string element(const std::string& body) { return "\t\tElement\n\t\t{\n" + body + "\t\t}\n"; }

const std::string SCREENS =
    "\tScreen\n\t{\n\t\tID\tMain\n\t\tstartelement\tcounter\n" +
    element("\t\t\tID\tcounter\n\t\t\tType\tbutton\n") + element("\t\t\tID\tsrc\n\t\t\tType\tbutton\n") +
    element("\t\t\tID\tind\n\t\t\tType\tindirector\n\t\t\tstates\t3\n\t\t\tdefaultstate\t0\n\t\t\tclamp\tFALSE\n"
            "\t\t\tScreenID0\tMain\n\t\t\tScreenID1\tOther\n\t\t\tScreenID2\tThird\n\t\t\tchange\tInc(counter)\n") +
    element("\t\t\tID\tindc\n\t\t\tType\tindirector\n\t\t\tstates\t3\n\t\t\tdefaultstate\tDisabled\n"
            "\t\t\tScreenID0\tMain\n\t\t\tScreenID1\tOther\n\t\t\tScreenID2\tThird\n\t\t\tchange\tInc(counter)\n") +
    element("\t\t\tID\tmt\n\t\t\tType\tmultitext\n\t\t\tstates\t3\n\t\t\tdefault\t0\n\t\t\tMessage\ttrue\n"
            "\t\t\tchange\tInc(counter)\n" + std::string(TEXT_KEYS) +
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\ttext\tA\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\ttext\tBB\n\t\t\t}\n"
            "\t\t\tstate2\n\t\t\t{\n\t\t\t\ttext\tAB\n\t\t\t}\n") +
    element("\t\t\tID\tmtmin\n\t\t\tType\tmultitext\n\t\t\tInvisible\ttrue\n\t\t\tstates\t3\n\t\t\tdefault\t1\n"
            "\t\t\tminclamp\t1\n\t\t\tmaxclamp\t1\n\t\t\tchange\tInc(counter)\n"
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\ttext\tA\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\ttext\tB\n\t\t\t}\n"
            "\t\t\tstate2\n\t\t\t{\n\t\t\t\ttext\tAB\n\t\t\t}\n") +
    element("\t\t\tID\tmtmap\n\t\t\tType\tmultitext\n\t\t\tInvisible\ttrue\n\t\t\tstates\t3\n\t\t\tdefault\t0\n"
            "\t\t\tclamp\tTrue\n\t\t\tMessage\ttrue\n\t\t\tinmap\tdisable, 0, 0, 1, leave\n\t\t\tchange\tInc(counter)\n"
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\ttext\tA\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\ttext\tB\n\t\t\t}\n"
            "\t\t\tstate2\n\t\t\t{\n\t\t\t\ttext\tAB\n\t\t\t}\n") +
    element("\t\t\tID\tvi\n\t\t\tType\tvalueimage\n\t\t\tstates\t4\n\t\t\tdefault\t0\n\t\t\tMessage\ttrue\n"
            "\t\t\tchange\tInc(counter)\n" + std::string(IMAGE_KEYS)) +
    element("\t\t\tID\tvimap\n\t\t\tType\tvalueimage\n\t\t\tstates\t5\n\t\t\tdefault\t0\n\t\t\tclamp\tfalse\n"
            "\t\t\tminclamp\t1\n\t\t\tmaxclamp\t2\n\t\t\tinmap\t2\n\t\t\tchange\tInc(counter)\n" + std::string(IMAGE_KEYS)) +
    element("\t\t\tID\tvinv\n\t\t\tType\tvalueimage\n\t\t\tInvisible\ttrue\n\t\t\tstates\t4\n\t\t\tdefault\t1\n"
            "\t\t\tMessage\ttrue\n\t\t\tchange\tInc(counter)\n") +
    element("\t\t\tID\tmi\n\t\t\tType\tmultiimage\n\t\t\tstates\t3\n\t\t\tdefault\t0\n\t\t\tclamp\tfalse\n"
            "\t\t\tMessage\ttrue\n\t\t\tinmap\t2\n\t\t\tchange\tInc(counter)\n" + std::string(IMAGE_KEYS) +
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\tuvset0\t0, 0, 32, 32\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\tuvset0\t32, 0, 64, 32\n\t\t\t}\n"
            "\t\t\tstate2\n\t\t\t{\n\t\t\t\tuvset0\t0, 32, 32, 64\n\t\t\t}\n") +
    element("\t\t\tID\tmiws\n\t\t\tType\tmultiimage\n\t\t\tstates\t2\n\t\t\tdefault\t0\n\t\t\tWideScreenSelect\ttrue\n"
            "\t\t\tchange\tInc(counter)\n" + std::string(IMAGE_KEYS) +
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\tuvset0\t0, 0, 32, 32\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\tuvset0\t32, 0, 64, 32\n\t\t\t}\n") +
    element("\t\t\tID\tminows\n\t\t\tType\tmultiimage\n\t\t\tstates\t2\n\t\t\tdefault\t0\n" + std::string(IMAGE_KEYS) +
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\tuvset0\t0, 0, 32, 32\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\tuvset0\t32, 0, 64, 32\n\t\t\t}\n") +
    "\t}\n\tScreen\n\t{\n\t\tID\tOther\n\t\tstartelement\to\n" + element("\t\t\tID\to\n\t\t\tType\tbutton\n") +
    "\t}\n\tScreen\n\t{\n\t\tID\tThird\n\t\tstartelement\tt\n" + element("\t\t\tID\tt\n\t\t\tType\tbutton\n") + "\t}\n";

class StateKindsTest : public StateElementTest {
 protected:
  void SetUp() override {
    StateElementTest::SetUp();
    ASSERT_TRUE(loadScript(SCREENS)) << reports();
    ASSERT_EQ(capture.count(), 0u) << reports();
  }
  // The material's animation start time of a record.
  static float startTime(std::int32_t material) {
    StateBlock* sb = material >= 0 ? GetSB(static_cast<std::uint32_t>(material)) : nullptr;
    return sb && sb->GMaterial ? sb->GMaterial->StartTime : -1.0f;
  }
  std::vector<FEGameMessage> posted() {
    std::vector<FEGameMessage> out;
    FEGameMessage m;
    while (fe.ReadGameMessage(&m)) out.push_back(m);
    return out;
  }
};

const char* const SET_CHECK =
    "NewState == STATE_DISABLED || NewState == STATE_LEAVE || (NewState >= 0 && NewState < NumStates)";

struct Step {
  std::int32_t from;
  std::int32_t code;
  float value;
  std::int32_t state;  // after the message
  int runs;            // change lists run
  const char* report;  // a report it makes, or null for none
};

template <typename Kind>
void runSteps(StateKindsTest* test, Kind* kind, const char* name, const std::vector<Step>& steps,
              testing_support::AssertCapture& capture, int (StateKindsTest::*send)(const char*, std::int32_t, float,
                                                                                    std::int32_t)) {
  for (const Step& s : steps) {
    kind->CurrentState = s.from;
    capture.clear();
    const int runs = (test->*send)(name, s.code, s.value, 0);
    EXPECT_EQ(kind->CurrentState, s.state) << name << " from " << s.from << " code " << s.code << " value " << s.value;
    EXPECT_EQ(runs, s.runs) << name << " from " << s.from << " code " << s.code << " value " << s.value;
    if (s.report) {
      bool seen = false;
      for (const auto& f : capture.failures())
        seen = seen || f.message.find(s.report) != std::string::npos || f.expression == s.report;
      EXPECT_TRUE(seen) << name << " code " << s.code << ": no report " << s.report;
    } else {
      EXPECT_EQ(capture.count(), 0u) << name << " from " << s.from << " code " << s.code << ": "
                                     << (capture.count() ? capture.failures()[0].message : "");
    }
  }
}

}  // namespace

TEST_F(StateKindsTest, IndirectorWrapsOrClampsAndRoutesItsScreens) {
  auto* ind = as<frontendelement_indirector>("ind");
  auto* indc = as<frontendelement_indirector>("indc");
  ASSERT_TRUE(ind && indc);
  EXPECT_EQ(indc->CurrentState, STATE_DISABLED);
  EXPECT_TRUE(indc->Clamp);  // no clamp key: clamped
  const char* refused = "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)";
  runSteps(this, ind, "ind",
           {{2, FE_INCREMENT, 0, 0, 1, nullptr},
            {0, FE_DECREMENT, 0, 2, 1, nullptr},
            {1, FE_SET, 1, 1, 0, nullptr},
            {1, FE_SET, 2.9f, 2, 1, nullptr},
            {1, FE_SET, 3, 1, 0, refused},
            {1, FE_SET, -1, STATE_DISABLED, 1, nullptr},
            {-1, FE_DISABLE, 0, STATE_DISABLED, 0, nullptr},
            {2, FE_DISABLE, 0, STATE_DISABLED, 1, nullptr},
            {-1, FE_INCREMENT, 0, 0, 1, "Increment message sent to ind while disabled"},
            {-1, FE_DECREMENT, 0, 2, 1, "Decrement message sent to ind while disabled"},
            {0, FE_CHANGE, 0, 0, 0, "false"}},
           capture, &StateKindsTest::send);
  runSteps(this, indc, "indc",
           {{2, FE_INCREMENT, 0, 2, 1, nullptr},
            {0, FE_DECREMENT, 0, 0, 1, nullptr},
            {-1, FE_DECREMENT, 0, 0, 1, "Decrement message sent to indc while disabled"}},
           capture, &StateKindsTest::send);

  // Clone copies the sender's mapped state; a state the indirector lacks is refused.
  ind->CurrentState = 0;
  EXPECT_EQ(cloneFrom("ind", 2), 1);
  EXPECT_EQ(ind->CurrentState, 2);
  EXPECT_EQ(cloneFrom("ind", 2), 0);
  capture.clear();
  EXPECT_EQ(cloneFrom("ind", 3), 0);
  EXPECT_EQ(ind->CurrentState, 2);
  EXPECT_TRUE(capture.sawExpression("NewState >= -1 && NewState < NumStates"));

  // Each state's screen; disabled has none. SetState refuses what it would index past.
  std::int32_t other = -1, third = -1;
  ASSERT_TRUE(fe.FindScreen("Other", &other) && fe.FindScreen("Third", &third));
  EXPECT_EQ(ind->ScreenForCurrentState(), third);
  ind->SetState(1);
  EXPECT_EQ(ind->ScreenForCurrentState(), other);
  capture.clear();
  ind->SetState(3);
  EXPECT_EQ(ind->GetState(), 1);
  EXPECT_TRUE(capture.sawExpression(refused));
  ind->SetState(STATE_DISABLED);
  EXPECT_EQ(ind->ScreenForCurrentState(), -1);
  // The indirector posts nothing, whatever its flag.
  ind->MessageFlag = true;
  send("ind", FE_INCREMENT);
  EXPECT_TRUE(posted().empty());
}

TEST_F(StateKindsTest, MultitextClampsMapsAndPostsEveryHandledMessage) {
  auto* mt = as<frontendelement_multitext>("mt");
  auto* mtmin = as<frontendelement_multitext>("mtmin");
  auto* mtmap = as<frontendelement_multitext>("mtmap");
  ASSERT_TRUE(mt && mtmin && mtmap);
  EXPECT_FALSE(mt->Clamp);  // the multitext wraps unless told
  ASSERT_EQ(mt->Atom[1].Text[0], "BB");
  EXPECT_GE(mt->Atom[2].Material, 0);  // the element's keys stand for every state
  runSteps(this, mt, "mt",
           {{2, FE_INCREMENT, 0, 0, 1, nullptr},
            {0, FE_DECREMENT, 0, 2, 1, nullptr},
            {1, FE_CHANGE, 0, 1, 1, nullptr},
            {1, FE_SET, 1, 1, 0, nullptr},
            {1, FE_SET, 5, 1, 0, "NewState >= -2 && NewState < NumStates"},
            {1, FE_DISABLE, 0, STATE_DISABLED, 1, nullptr},
            {-1, FE_INCREMENT, 0, 0, 1, "Increment message sent to mt while disabled"}},
           capture, &StateKindsTest::send);
  runSteps(this, mtmin, "mtmin",
           {{1, FE_INCREMENT, 0, 1, 1, nullptr}, {1, FE_DECREMENT, 0, 1, 1, nullptr}}, capture,
           &StateKindsTest::send);
  // inmap "disable, 0, 0, 1, leave": -1 -> -1, 0 and 1 -> 0, 2 -> 1, 3 -> leave, 4 -> 4.
  EXPECT_EQ(mtmap->MapIn(-1), -1);
  EXPECT_EQ(mtmap->MapIn(0), 0);
  EXPECT_EQ(mtmap->MapIn(1), 0);
  EXPECT_EQ(mtmap->MapIn(2), 1);
  EXPECT_EQ(mtmap->MapIn(3), STATE_LEAVE);
  EXPECT_EQ(mtmap->MapIn(7), 7);
  runSteps(this, mtmap, "mtmap",
           {{0, FE_SET, 2, 1, 1, nullptr},
            {1, FE_SET, 3, 1, 0, nullptr},  // leave: nothing runs
            {1, FE_SET, 7, 1, 0, "NewState >= -2 && NewState < NumStates"},
            {2, FE_INCREMENT, 0, 2, 1, nullptr}},
           capture, &StateKindsTest::send);

  // Every handled message posts, with the state before and after; "leave" too.
  posted();
  mtmap->CurrentState = 1;
  send("mtmap", FE_SET, 3);
  send("mtmap", FE_SET, 0);
  std::vector<FEGameMessage> m = posted();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].Code, FE_SET);
  EXPECT_EQ(m[0].ElementID, mtmap->GetIndex());
  EXPECT_EQ(m[0].OldState, 1);
  EXPECT_EQ(m[0].NewState, 1);
  EXPECT_EQ(m[1].OldState, 1);
  EXPECT_EQ(m[1].NewState, 0);

  // A step restarts the reached state's material animation at the frame clock; a disabled
  // multitext draws nothing and restarts nothing.
  mt->CurrentState = 0;
  D3DCore.AnimTime = 4321.0;
  send("mt", FE_INCREMENT);
  EXPECT_FLOAT_EQ(startTime(mt->Atom[1].Material), 4321.0f);
  D3DCore.AnimTime = 5000.0;
  send("mt", FE_DISABLE);
  EXPECT_FLOAT_EQ(startTime(mt->Atom[1].Material), 4321.0f);
  capture.clear();
  mt->Render();
  EXPECT_EQ(capture.count(), 0u) << reports();
  // SetState, the link's way in, refuses a state the element lacks.
  mt->SetState(3);
  EXPECT_EQ(mt->GetState(), STATE_DISABLED);
  EXPECT_TRUE(capture.sawExpression("NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"));
}

TEST_F(StateKindsTest, ValueImageForcesClampsAndHandsItsStateToTheMaterial) {
  auto* vi = as<frontendelement_valueimage>("vi");
  auto* vimap = as<frontendelement_valueimage>("vimap");
  auto* vinv = as<frontendelement_valueimage>("vinv");
  ASSERT_TRUE(vi && vimap && vinv);
  EXPECT_TRUE(vi->Clamp);  // no clamp key: clamped
  ASSERT_GE(vi->Atom.Material, 0);
  EXPECT_LT(vinv->Atom.Material, 0);  // invisible: no picture at all
  runSteps(this, vi, "vi",
           {{3, FE_INCREMENT, 0, 3, 1, nullptr},
            {0, FE_DECREMENT, 0, 0, 1, nullptr},
            {2, FE_SET, 2, 2, 0, nullptr},
            {2, FE_FORCESET, 2, 2, 1, nullptr},
            {2, FE_SET, 4, 2, 0, SET_CHECK},
            {2, FE_FORCESET, 9, 2, 0, SET_CHECK},
            {2, FE_CHANGE, 0, 2, 1, nullptr},
            {2, FE_SET, -1, STATE_DISABLED, 1, nullptr},
            {-1, FE_INCREMENT, 0, 0, 1, "Increment message sent to vi while disabled"}},
           capture, &StateKindsTest::send);
  // Five states, minclamp 1, maxclamp 2, wrapping: Inc from 2 gives 1; inmap entry 0 is 2,
  // so Disable sets state 2.
  runSteps(this, vimap, "vimap",
           {{2, FE_INCREMENT, 0, 1, 1, nullptr}, {1, FE_DECREMENT, 0, 2, 1, nullptr},
            {0, FE_DISABLE, 0, 2, 1, nullptr}},
           capture, &StateKindsTest::send);
  vimap->Clamp = true;
  runSteps(this, vimap, "vimap", {{2, FE_INCREMENT, 0, 2, 1, nullptr}}, capture, &StateKindsTest::send);
  // A screen lowering MaxClamp stops Inc there.
  vi->MaxClamp = 1;
  runSteps(this, vi, "vi", {{1, FE_INCREMENT, 0, 1, 1, nullptr}}, capture, &StateKindsTest::send);

  // ForceSet to the current state runs the list without restarting the animation; Set to
  // another state restarts it.
  vi->CurrentState = 1;
  D3DCore.AnimTime = 100.0;
  send("vi", FE_SET, 0);
  EXPECT_FLOAT_EQ(startTime(vi->Atom.Material), 100.0f);
  D3DCore.AnimTime = 200.0;
  EXPECT_EQ(send("vi", FE_FORCESET, 0), 1);
  EXPECT_FLOAT_EQ(startTime(vi->Atom.Material), 100.0f);

  // The state reaches the material as its user value on every draw, however it was set.
  vi->SetState(3);
  D3DCore.BeginScene(true, false);
  vi->Render();
  D3DCore.EndScene(true);
  EXPECT_EQ(GetSB(static_cast<std::uint32_t>(vi->Atom.Material))->GMaterial->FEState, 3);

  // An invisible value image steps, runs its list and posts, and draws nothing.
  posted();
  EXPECT_EQ(send("vinv", FE_INCREMENT), 1);
  EXPECT_EQ(vinv->CurrentState, 2);
  std::vector<FEGameMessage> m = posted();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].OldState, 1);
  EXPECT_EQ(m[0].NewState, 2);
  capture.clear();
  vinv->Render();
  EXPECT_EQ(capture.count(), 0u) << reports();
}

TEST_F(StateKindsTest, MultiImageFollowsTheWideScreenSelectionAndPostsEqualStatesOnChange) {
  auto* mi = as<frontendelement_multiimage>("mi");
  auto* miws = as<frontendelement_multiimage>("miws");
  auto* minows = as<frontendelement_multiimage>("minows");
  ASSERT_TRUE(mi && miws && minows);
  EXPECT_FLOAT_EQ(mi->Image[1].UVSet[0][0], 0.5f);  // the state block's own uv set
  runSteps(this, mi, "mi",
           {{2, FE_INCREMENT, 0, 0, 1, nullptr},
            {0, FE_DECREMENT, 0, 2, 1, nullptr},
            {1, FE_CHANGE, 0, 1, 0, nullptr},
            {1, FE_SET, 0, 0, 1, nullptr},
            {0, FE_SET, 0, 0, 0, nullptr},
            {1, FE_DISABLE, 0, 2, 1, nullptr},  // inmap entry 0 is 2
            {1, FE_SET, 5, 1, 0, SET_CHECK}},
           capture, &StateKindsTest::send);
  mi->Clamp = true;
  runSteps(this, mi, "mi", {{2, FE_INCREMENT, 0, 2, 1, nullptr}}, capture, &StateKindsTest::send);

  // Change posts a message whose old and new states agree.
  posted();
  mi->CurrentState = 1;
  send("mi", FE_CHANGE);
  std::vector<FEGameMessage> m = posted();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].Code, FE_CHANGE);
  EXPECT_EQ(m[0].OldState, 1);
  EXPECT_EQ(m[0].NewState, 1);

  // Message 24 moves only the element that selects by it, through the engine's switch.
  fe.SetWideScreen(true);
  fe.FlushCommandQueue();
  EXPECT_EQ(miws->CurrentState, 1);
  EXPECT_EQ(minows->CurrentState, 0);
  EXPECT_TRUE(miws->Supported(FE_WIDESCREEN));
  capture.clear();
  send("miws", FE_WIDESCREEN, 2);
  EXPECT_EQ(miws->CurrentState, 1);
  EXPECT_TRUE(capture.sawExpression("NewState == 0 || NewState == 1"));
  EXPECT_EQ(send("miws", FE_WIDESCREEN, 0), 1);
  EXPECT_EQ(miws->CurrentState, 0);
}

// A state count is read from the script: one past what a saved byte index can address
// (or a huge one, which would allocate gigabytes of records and report each missing
// state block) is refused like a missing count, leaving one state.
TEST_F(StateElementTest, AStateCountAbove256IsRefusedLikeAMissingOne) {
  struct Case {
    const char* kind;
    const char* keys;
  };
  const Case kinds[] = {
      {"indirector", "\t\t\tdefaultstate\t0\n"},
      {"multitext", "\t\t\tInvisible\ttrue\n\t\t\tdefault\t0\n"},
      {"valueimage", "\t\t\tInvisible\ttrue\n\t\t\tdefault\t0\n"},
      {"multiimage", "\t\t\tInvisible\ttrue\n\t\t\tdefault\t0\n"},
  };
  const struct {
    const char* count;
    std::int32_t states;
  } counts[] = {{"256", 256}, {"257", 1}, {"3000000", 1}, {"2147483647", 1}};
  for (const Case& k : kinds) {
    for (const auto& c : counts) {
      if (fe.IsInitialised()) fe.Unload();
      capture.clear();
      const std::string screens = "\tScreen\n\t{\n\t\tID\tMain\n\t\tstartelement\te\n\t\tElement\n\t\t{\n\t\t\tID\te\n"
                                  "\t\t\tType\t" + std::string(k.kind) + "\n\t\t\tstates\t" + c.count + "\n" + k.keys +
                                  "\t\t}\n\t}\n";
      ASSERT_TRUE(loadScript(screens)) << k.kind << " " << c.count << reports();
      frontendelement* e = element("e");
      ASSERT_NE(e, nullptr) << k.kind << " " << c.count;
      EXPECT_EQ(e->GetNumStates(), c.states) << k.kind << " " << c.count;
      EXPECT_EQ(reported("FrontEnd Script: Error reading states number"), c.states == 1) << k.kind << " " << c.count;
    }
  }
}

}  // namespace fe_state_elements_test
