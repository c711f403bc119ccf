// Contacts that go on from step to step deal each object the hardest blow of the contact once.
#include "GameManagement/LastingContacts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace lasting_contacts_test {

namespace {

constexpr std::uint32_t A = 0x02000010, B = 0x02000020, C = 0x02000030;
constexpr std::uint32_t NO_HANDLE = 0xFFFFFFFF;
// The marker works because the blows in the cases are zero or more. A blow of 0.0f is a real blow
// and stays distinct from no blow.
constexpr float NONE = -1.0f;

std::optional<float> blow(float value) { return value == NONE ? std::nullopt : std::optional<float>(value); }

// One touch of a pair and the blows it deals (NONE: no blow); the objects' thresholds are 0
// unless the case gives one.
struct Touch {
  // The values go with the places in this touch, not with fixed objects: given1 and dealt1 belong
  // to first. When a later step swaps the pair, the values of A move to given2 and dealt2.
  std::uint32_t step, first, second;
  float given1, given2;
  float dealt1, dealt2;
};

struct Case {
  const char* name;
  std::vector<Touch> touches;
  float threshold = 0.0f;
};

}  // namespace

// A blow is cut to what it adds to the hardest one already dealt in that contact. With blows of
// 20, 30, 28 and 35 the object takes 20, then 30 - 20 = 10, then nothing, then 35 - 30 = 5. With
// threshold 10, 15 and 18 add 3 and 6 to the dealt 12 and are held back; 22.5 adds 10.5 and is
// dealt, still measured from 12 and not from 18.
TEST(LastingContactsTest, EachObjectTakesTheHardestBlowOfAContactOnce) {
  const Case cases[] = {
      {"a steady push hurts when it begins",
       {{10, A, B, 25.0f, NONE, 25.0f, NONE},
        {11, A, B, 15.0f, NONE, NONE, NONE},
        {12, A, B, 17.9f, NONE, NONE, NONE},
        {13, B, A, NONE, 18.0f, NONE, NONE}}},
      {"pressing harder hurts by the difference",
       {{10, A, B, 20.0f, NONE, 20.0f, NONE},
        {11, A, B, 30.0f, NONE, 10.0f, NONE},
        {12, A, B, 28.0f, NONE, NONE, NONE},
        {13, A, B, 35.0f, NONE, 5.0f, NONE}}},
      {"a step without a touch ends the contact", {{10, A, B, 25.0f, 1.0f, 25.0f, 1.0f}, {12, A, B, 25.0f, 1.0f, 25.0f, 1.0f}}},
      {"a touch too slow for a blow keeps the contact going",
       {{10, A, B, NONE, NONE, NONE, NONE},
        {11, A, B, 12.0f, NONE, 12.0f, NONE},
        {12, A, B, NONE, NONE, NONE, NONE},
        {13, A, B, 12.0f, NONE, NONE, NONE}}},
      {"each object keeps its own hardest blow, whichever comes first",
       {{10, A, B, 5.0f, 30.0f, 5.0f, 30.0f}, {11, B, A, 20.0f, 8.0f, NONE, 3.0f}}},
      {"met twice in one step, once from each side, is one touch",
       {{10, A, B, 25.0f, NONE, 25.0f, NONE}, {10, B, A, NONE, 25.0f, NONE, NONE}}},
      {"another pair of the same object is another contact",
       {{10, A, B, 25.0f, NONE, 25.0f, NONE}, {10, A, C, 25.0f, NONE, 25.0f, NONE}, {11, A, C, 25.0f, NONE, NONE, NONE}}},
      {"steps counted from a new start begin a new contact",
       {{500, A, B, 25.0f, NONE, 25.0f, NONE}, {4, A, B, 25.0f, NONE, 25.0f, NONE}}},
      {"an object without a handle is never remembered",
       {{10, 0, B, 25.0f, 25.0f, 25.0f, 25.0f},
        {11, 0, B, 25.0f, 25.0f, 25.0f, 25.0f},
        {12, A, NO_HANDLE, 25.0f, NONE, 25.0f, NONE},
        {13, A, NO_HANDLE, 25.0f, NONE, 25.0f, NONE}}},
      {"a blow of nothing at the start is still dealt", {{10, A, B, 0.0f, NONE, 0.0f, NONE}, {11, A, B, 0.0f, NONE, NONE, NONE}}},
      {"a press harder by no more than the threshold is saved up until it is more",
       {{10, A, B, 12.0f, NONE, 12.0f, NONE},
        {11, A, B, 15.0f, NONE, NONE, NONE},
        {12, A, B, 18.0f, NONE, NONE, NONE},
        {13, A, B, 22.5f, NONE, 10.5f, NONE},
        {14, A, B, 22.500002f, NONE, NONE, NONE}},
       10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own record, since the cases use the same handles and step numbers again.
    LastingContacts contacts;
    for (const Touch& t : c.touches) {
      SCOPED_TRACE(testing::Message() << "step " << t.step);
      std::optional<float> first = blow(t.given1), second = blow(t.given2);
      // meet runs first and its result tells settle which contact the blows belong to. settle
      // changes both optionals in place, so first and second hold the given blows before the call
      // and the dealt ones after it.
      contacts.settle(contacts.meet(t.first, t.second, t.step), &first, c.threshold, &second, c.threshold);
      EXPECT_EQ(first, blow(t.dealt1));
      EXPECT_EQ(second, blow(t.dealt2));
    }
  }
}

// Step 11 still keeps the 50 pairs of step 10 beside its own one, which makes 51. Step 12 drops
// them, and the pair B and C is left.
TEST(LastingContactsTest, OnlyTheContactsOfTheLastTwoStepsAreKept) {
  LastingContacts contacts;
  for (std::uint32_t other = 1; other <= 50; ++other) contacts.meet(A, other + 0x100, 10);
  contacts.meet(B, C, 11);
  EXPECT_EQ(contacts.size(), 51u);
  contacts.meet(B, C, 12);
  EXPECT_EQ(contacts.size(), 1u);
  EXPECT_TRUE(contacts.meet(B, C, 12).continues());
  // This pair was last met in step 10, so in step 12 it counts as a new contact, while the pair
  // above continues even when met twice in one step.
  EXPECT_FALSE(contacts.meet(A, 0x101, 12).continues());
}

}  // namespace lasting_contacts_test
