/*
 * Tests the manager that reads class definition files into a table of model classes, each a name
 * with an ordered list of element names. Most tests write a file into a scratch directory, load
 * it, and then look classes up without loading, so that they see only what the table holds. The
 * manager is static, so the fixture starts it before each test and resets it afterwards. Refusals
 * are watched through captured asserts and recorded message boxes. Several tests fill the fixed
 * limits on classes, elements and name bytes to the last entry and then go one past.
 */
#include "R3Adudez/ModelClass.h"

#include "platform/win32/Win32Kernel.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model_class_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

constexpr const char* kTooMany = "Too many model classes\nIncrease MAX_MODEL_CLASSES";
constexpr const char* kRoomCheck = "((pNextName - pNameBuffer) + 129) < NAME_BUFFER_SIZE";

// Kept at namespace scope because the message box sink is a plain function pointer and cannot
// reach the fixture. SetUp empties it, so boxes from one test are not counted in the next.
std::vector<std::string> g_boxes;
void recordBox(const char* text) { g_boxes.push_back(text); }

class ModelClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    // Set before Init, so a box raised while starting would be recorded too.
    platform::setMessageBoxSink(&recordBox);
    ASSERT_TRUE(ModelClassManager::Init());
  }
  void TearDown() override {
    platform::setMessageBoxSink(nullptr);
    resetModelClassManager();
  }

  // Writes classdef\<name>.def and reads it whole.
  bool load(const std::string& name, const std::string& text) {
    // Written with a forward slash but loaded with a backslash, so both forms must lead to the
    // same file.
    dir.writeFile("classdef/" + name + ".def", text);
    return ModelClassManager::LoadClassFile(("classdef\\" + name + ".def").c_str());
  }

  // Looks only in the table: the false argument keeps FindClass from reading a file, so null means
  // the name is not loaded. The id starts out of range, so a success that failed to set it would
  // not pass for a real class.
  static const CModelClass* find(const char* name) {
    std::uint32_t id = 0xFFFFFFFF;
    if (!ModelClassManager::FindClass(name, &id, false)) return nullptr;
    return ModelClassManager::GetClass(id);
  }

  static std::vector<std::string> elementsOf(const CModelClass* pClass) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < pClass->GetNumElements(); ++i) names.push_back(pClass->GetElementName(i));
    return names;
  }

  // Counts boxes whose whole text matches, not those that merely contain it.
  int boxesSaying(const std::string& text) const {
    int count = 0;
    for (const std::string& box : g_boxes) count += box == text;
    return count;
  }

  ScratchDir dir;
};

// Builds one class in file form. An empty element string becomes a blank line, which counts as an
// empty name. With closed false the brace is left out, so whatever follows in the file would be
// read as more elements.
std::string classText(const std::string& name, const std::vector<std::string>& elements, bool closed = true) {
  std::string text = "class " + name + "\n{\n";
  for (const std::string& element : elements) text += element + "\n";
  return closed ? text + "}\n" : text;
}

}  // namespace

TEST_F(ModelClassTest, StartsWithTheEmptyDefaultClass) {
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 1u);
  EXPECT_EQ(ModelClassManager::GetDefaultClassId(), 0u);
  const CModelClass* pDefault = ModelClassManager::GetDefaultClass();
  ASSERT_NE(pDefault, nullptr);
  EXPECT_STREQ(pDefault->GetName(), "default");
  EXPECT_EQ(pDefault->GetNumElements(), 0u);
  std::uint32_t index = 7;
  // With no elements even the empty name has no match, unlike in a class that holds blank lines.
  EXPECT_FALSE(pDefault->FindElementIndex("", &index));
  EXPECT_EQ(find("DEFAULT"), pDefault);
}

TEST_F(ModelClassTest, FindClassLoadsTheClassFileOnFirstUse) {
  dir.writeFile("classdef/walker.def",
                "; walker unit\r\n"
                "CLASS Walker\r\n"
                "{\r\n"
                "Body\r\n"
                "  LeftLeg ; upper\r\n"
                "\t\"Turret Gun\" spare words\r\n"
                "\r\n"
                "\t\r\n"
                "; only a note\r\n"
                "\"\"\r\n"
                "body\r\n"
                "}\r\n");
  std::uint32_t id = 0;
  // The file already exists here, but without leave to load it the lookup fails.
  EXPECT_FALSE(ModelClassManager::FindClass("walker", &id, false));
  ASSERT_TRUE(ModelClassManager::FindClass("WALKER", &id, true));
  EXPECT_EQ(id, 1u);
  const CModelClass* pClass = ModelClassManager::GetClass(id);
  ASSERT_NE(pClass, nullptr);
  EXPECT_EQ(pClass->GetId(), 1u);
  EXPECT_STREQ(pClass->GetName(), "walker");
  // Blank lines and comment-only lines inside the braces are empty names that still count.
  EXPECT_EQ(elementsOf(pClass), (std::vector<std::string>{"body", "leftleg", "turret gun", "", "", "", "", "body"}));

  std::uint32_t index = 99;
  EXPECT_TRUE(pClass->FindElementIndex("TURRET GUN", &index));
  EXPECT_EQ(index, 2u);
  EXPECT_TRUE(pClass->FindElementIndex("Body", &index));
  EXPECT_EQ(index, 0u);  // the first of two equal names
  EXPECT_TRUE(pClass->FindElementIndex("", &index));
  // The blank line, the tab, the comment and the empty quotes hold indexes 3 to 6; the first of
  // them is returned.
  EXPECT_EQ(index, 3u);
  // Only whole names match, so the first word of "turret gun" is not enough.
  EXPECT_FALSE(pClass->FindElementIndex("turret", &index));

  // Found again without reading the file: removing it changes nothing.
  dir.writeFile("classdef/walker.def", "");
  std::uint32_t again = 0;
  EXPECT_TRUE(ModelClassManager::FindClass("Walker", &again, true));
  EXPECT_EQ(again, id);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ModelClassTest, SeveralClassesPerFileAndLinesOutsideClassesIgnored) {
  // Between a class line and its opening brace other lines are skipped, and words sharing a line
  // with a brace are dropped: "rest of the brace line" gives no element, and "} x" still closes
  // class a.
  ASSERT_TRUE(load("units",
                   "stray words }\n"
                   "class a\n"
                   "not a brace yet\n"
                   "{ rest of the brace line\n"
                   "one\n"
                   "} x\n"
                   "\n"
                   "class b\n"
                   "{\n"
                   "}\n"
                   "Class C\n"
                   "{\n"
                   "two\n"
                   "three\n"
                   "}\n"));
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 4u);
  ASSERT_NE(find("a"), nullptr);
  EXPECT_EQ(elementsOf(find("a")), (std::vector<std::string>{"one"}));
  ASSERT_NE(find("b"), nullptr);
  EXPECT_EQ(find("b")->GetNumElements(), 0u);
  std::uint32_t index = 0;
  EXPECT_FALSE(find("b")->FindElementIndex("one", &index));
  ASSERT_NE(find("c"), nullptr);
  // Ids follow the order of reading after the default class at 0: a is 1, b is 2, c is 3.
  EXPECT_EQ(find("c")->GetId(), 3u);
  EXPECT_EQ(elementsOf(find("c")), (std::vector<std::string>{"two", "three"}));
  // The total runs over all classes: one for a, none for b, two for c.
  EXPECT_EQ(ModelClassManager::GetTotalElements(), 3u);
}

TEST_F(ModelClassTest, MissingFilesAndUnreadableNamesFindNothing) {
  std::uint32_t id = 5;
  EXPECT_FALSE(ModelClassManager::FindClass("nothere", &id, true));
  // A name far beyond the 127 characters a class can keep is simply not found, with no box.
  EXPECT_FALSE(ModelClassManager::FindClass(std::string(400, 'n').c_str(), &id, true));
  EXPECT_FALSE(ModelClassManager::LoadClassFile("classdef\\nothere.def"));
  // A file that exists but holds another class: read, and the name is still unknown.
  dir.writeFile("classdef/alias.def", classText("other", {"x"}));
  // The result speaks for the requested name only. The file was read, and the class it held stays
  // in the table.
  EXPECT_FALSE(ModelClassManager::FindClass("alias", &id, true));
  EXPECT_NE(find("other"), nullptr);
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 2u);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ModelClassTest, ClassWithoutClosingBraceIsNotCounted) {
  ASSERT_TRUE(load("open", classText("done", {"x"}) + classText("unfinished", {"y", "z"}, false)));
  // A class is counted when its closing brace is read, so only "default" and "done" are here.
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 2u);
  EXPECT_NE(find("done"), nullptr);
  EXPECT_EQ(find("unfinished"), nullptr);

  // The next class takes the slot and the element entries the unfinished one had used.
  ASSERT_TRUE(load("next", classText("next", {"p"})));
  const CModelClass* pNext = find("next");
  ASSERT_NE(pNext, nullptr);
  // Id 2 is the one "unfinished" would have had; an uncounted class leaves no gap in the ids.
  EXPECT_EQ(pNext->GetId(), 2u);
  EXPECT_EQ(elementsOf(pNext), (std::vector<std::string>{"p"}));
  EXPECT_EQ(elementsOf(find("done")), (std::vector<std::string>{"x"}));
}

TEST_F(ModelClassTest, DuplicateNameEndsTheFile) {
  ASSERT_TRUE(load("first", classText("tank", {"hull"})));
  AssertCapture asserts;
  testing::internal::CaptureStderr();
  // The load returns true although reading stops at the second class. The result does not say that
  // every class in the file was taken, so callers must look a class up to know.
  ASSERT_TRUE(load("second", classText("jeep", {"wheel"}) + classText("Tank", {"other"}) + classText("boat", {"sail"})));
  const std::string stderrText = testing::internal::GetCapturedStderr();
  // One duplicate is reported three ways: on stderr with a prefix, in a message box and as an
  // assert. The name differs only in case, which is enough to clash.
  EXPECT_NE(stderrText.find("ModelClassManager error: Duplicate class name"), std::string::npos) << stderrText;
  EXPECT_EQ(boxesSaying("Duplicate class name"), 1);
  EXPECT_TRUE(asserts.sawMessage("Duplicate class name"));

  EXPECT_NE(find("jeep"), nullptr);      // read before the duplicate
  EXPECT_EQ(find("boat"), nullptr);      // after it: not read
  EXPECT_EQ(elementsOf(find("tank")), (std::vector<std::string>{"hull"}));
  // The default class, "tank" and "jeep".
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 3u);
}

TEST_F(ModelClassTest, ThirtyThirdClassIsReportedOnce) {
  std::string text;
  // The default class already holds one of the 32 places, so c0 to c30 take ids 1 to 31 and fill
  // the table. c31 finds no room, and it and c32 together bring a single box.
  for (int i = 0; i < 33; ++i) text += classText("c" + std::to_string(i), {"e" + std::to_string(i)});
  ASSERT_TRUE(load("many", text));
  EXPECT_EQ(ModelClassManager::GetNumClasses(), MAX_MODEL_CLASSES);
  EXPECT_EQ(boxesSaying(kTooMany), 1);
  EXPECT_EQ(g_boxes.size(), 1u);
  ASSERT_NE(find("c30"), nullptr);
  EXPECT_EQ(find("c30")->GetId(), 31u);
  EXPECT_EQ(elementsOf(find("c30")), (std::vector<std::string>{"e30"}));
  EXPECT_EQ(find("c31"), nullptr);
  EXPECT_EQ(find("c32"), nullptr);

  // A full table refuses a further file at once, with one more box.
  ASSERT_TRUE(load("more", classText("more", {})));
  EXPECT_EQ(find("more"), nullptr);
  EXPECT_EQ(boxesSaying(kTooMany), 2);
}

TEST_F(ModelClassTest, NamesOf128CharactersAreCutTo127) {
  const std::string longName(128, 'n');
  const std::string longElement = std::string(60, 'e') + " " + std::string(67, 'f');  // 128 with the space
  // The class name is 129 characters with its x, the first element 128 unquoted, and the second
  // 128 inside quotes, so each path through the token copy meets the limit.
  ASSERT_TRUE(load("long", "class " + longName + "x\n{\n" + std::string(128, 'E') + "\n\"" + longElement + "\"\n}\n"));
  const CModelClass* pClass = find(longName.substr(0, 127).c_str());
  ASSERT_NE(pClass, nullptr);
  EXPECT_EQ(std::string(pClass->GetName()), longName.substr(0, 127));
  EXPECT_EQ(elementsOf(pClass), (std::vector<std::string>{std::string(127, 'e'), longElement.substr(0, 127)}));
  // The name being looked up is not cut to match: 128 characters differ from the 127 stored.
  EXPECT_EQ(find(longName.c_str()), nullptr);
  // Each name takes its 127 characters and a terminator: "default", then the class and two elements.
  EXPECT_EQ(ModelClassManager::GetNameBytesUsed(), 8u + 3u * 128u);
}

TEST_F(ModelClassTest, ReleaseClassesLeavesOnlyTheDefaultClass) {
  ASSERT_TRUE(load("set", classText("a", {"x", "y"}) + classText("b", {"z"})));
  ASSERT_EQ(ModelClassManager::GetNumClasses(), 3u);
  ASSERT_TRUE(ModelClassManager::ReleaseClasses());
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 1u);
  EXPECT_EQ(ModelClassManager::GetDefaultClassId(), 0u);
  EXPECT_STREQ(ModelClassManager::GetClass(0)->GetName(), "default");
  EXPECT_EQ(find("a"), nullptr);
  // Seven letters of "default" and a terminator.
  EXPECT_EQ(ModelClassManager::GetNameBytesUsed(), 8u);
  EXPECT_EQ(ModelClassManager::GetTotalElements(), 0u);

  // Loading starts over at id 1 with fresh buffers.
  ASSERT_TRUE(load("set2", classText("b", {"w"})));
  ASSERT_NE(find("b"), nullptr);
  EXPECT_EQ(find("b")->GetId(), 1u);
  EXPECT_EQ(elementsOf(find("b")), (std::vector<std::string>{"w"}));
}

TEST_F(ModelClassTest, NameThatWouldNotFitIsRefusedAndTheFileEnds) {
  // "default" (8 bytes) and "big" (4) leave room for 63 names of 127 characters: a name is
  // started only while 129 bytes are free, so the 64th is refused.
  const std::vector<std::string> fits(63, std::string(127, 'n'));
  // The names use 8 + 4 + 63 * 128 = 8076 bytes. The last of them starts at 7948, where 129 more
  // bytes still fit below 8192.
  ASSERT_TRUE(load("big", classText("big", fits)));
  ASSERT_NE(find("big"), nullptr);
  EXPECT_EQ(find("big")->GetNumElements(), 63u);
  ASSERT_TRUE(ModelClassManager::ReleaseClasses());

  AssertCapture asserts;
  std::vector<std::string> tooMany = fits;
  tooMany.push_back(std::string(127, 'l'));  // would end 12 bytes past the buffer
  // At 8076 only 116 bytes are left, so the extra name is refused before anything is copied past
  // the end.
  ASSERT_TRUE(load("big", classText("big", tooMany) + classText("after", {"x"})));
  EXPECT_TRUE(asserts.sawExpression(kRoomCheck));
  EXPECT_EQ(asserts.count(), 1u);
  // The refused name ends the reading before the closing brace, so the whole class is lost,
  // including the 63 names that did fit.
  EXPECT_EQ(find("big"), nullptr);
  EXPECT_EQ(find("after"), nullptr);
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 1u);
  EXPECT_LT(ModelClassManager::GetNameBytesUsed(), static_cast<std::uint32_t>(NAME_BUFFER_SIZE));

  // A class line that finds the buffer full is refused the same way.
  ASSERT_TRUE(ModelClassManager::ReleaseClasses());
  asserts.clear();
  // "fill" is a byte longer than "big", so 8077 bytes are used. "late" needs just five, but the
  // check asks for room for the longest name whatever the real length.
  ASSERT_TRUE(load("fill", classText("fill", fits) + classText("late", {})));
  EXPECT_NE(find("fill"), nullptr);
  EXPECT_EQ(find("late"), nullptr);
  EXPECT_TRUE(asserts.sawExpression(kRoomCheck));
}

TEST_F(ModelClassTest, ElementName1025IsRefusedAndTheFileEnds) {
  // 1024 empty names (blank lines) fill the pointer buffer exactly.
  ASSERT_TRUE(load("wide", classText("wide", std::vector<std::string>(1024, ""))));
  ASSERT_NE(find("wide"), nullptr);
  EXPECT_EQ(find("wide")->GetNumElements(), 1024u);
  ASSERT_TRUE(ModelClassManager::ReleaseClasses());

  AssertCapture asserts;
  // "one" takes 600 entries and "two" the remaining 424, so the 425th name of "two" is refused.
  // That class never closes and "three" is never reached.
  ASSERT_TRUE(load("split", classText("one", std::vector<std::string>(600, "a")) +
                                classText("two", std::vector<std::string>(425, "b")) + classText("three", {"c"})));
  EXPECT_TRUE(asserts.sawExpression("totalElements < MAX_MODEL_ELEMENTS"));
  EXPECT_EQ(asserts.count(), 1u);
  ASSERT_NE(find("one"), nullptr);
  EXPECT_EQ(find("one")->GetNumElements(), 600u);
  EXPECT_EQ(find("two"), nullptr);
  EXPECT_EQ(find("three"), nullptr);
  // The total still includes the 424 entries taken for "two", although only the 600 of "one"
  // belong to a counted class.
  EXPECT_EQ(ModelClassManager::GetTotalElements(), MAX_MODEL_ELEMENTS);
}

TEST_F(ModelClassTest, BraceWithoutAClassLineIsRefused) {
  // The brace on the class line opens the list before any class exists.
  AssertCapture asserts;
  // The refusal ends the file, so the well-formed "tank" after it is not read either.
  ASSERT_TRUE(load("inline", "class walker {\nbody\n}\n" + classText("tank", {"hull"})));
  EXPECT_TRUE(asserts.sawExpression("pClass"));
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 1u);
  EXPECT_EQ(find("tank"), nullptr);

  asserts.clear();
  // A brace at the head of a file meets the same check, even with an empty list.
  ASSERT_TRUE(load("empty", "{\n}\n"));
  EXPECT_TRUE(asserts.sawExpression("pClass"));
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 1u);
}

TEST_F(ModelClassTest, ClassNameIsNeverReadFromBeyondTheLine) {
  struct Case {
    std::string text;
    const char* notAName;
  } cases[] = {
      // The comment after "class" is not the name.
      {"class;walker\n{\nbody\n}\n", "walker"},
      // "class" closing a 255-character piece of a longer line: the rest comes as the next line.
      {std::string(250, ' ') + "class" + "walker\n{\nbody\n}\n", "walker"},
  };
  for (const Case& c : cases) {
    // Both cases produce a class with an empty name, so without this release the second would
    // clash with the first as a duplicate.
    ASSERT_TRUE(ModelClassManager::ReleaseClasses());
    ASSERT_TRUE(load("edge", c.text));
    EXPECT_EQ(find(c.notAName), nullptr) << c.text;
    // The class is still made, under the empty name, and keeps its elements.
    const CModelClass* pClass = find("");
    ASSERT_NE(pClass, nullptr) << c.text;
    EXPECT_EQ(elementsOf(pClass), (std::vector<std::string>{"body"}));
  }
}

TEST_F(ModelClassTest, SecondClassLineBeforeTheBraceNamesTheClass) {
  AssertCapture asserts;
  // This assert does not end the file, unlike a brace without a class: reading goes on, and the
  // later line supplies the name. "first" never counts, so "second" gets id 1.
  ASSERT_TRUE(load("twice", "class first\nclass second\n{\nx\n}\n"));
  EXPECT_TRUE(asserts.sawExpression("pClass == NULL"));
  EXPECT_EQ(find("first"), nullptr);
  ASSERT_NE(find("second"), nullptr);
  EXPECT_EQ(find("second")->GetId(), 1u);
}

TEST_F(ModelClassTest, LifecycleMisuseIsReportedWithoutHarm) {
  ASSERT_TRUE(load("kept", classText("kept", {"x"})));
  AssertCapture asserts;
  EXPECT_FALSE(ModelClassManager::Init());  // a second start keeps what is loaded
  EXPECT_TRUE(asserts.sawExpression("pNameBuffer == NULL"));
  EXPECT_NE(find("kept"), nullptr);

  asserts.clear();
  // With "default" and "kept" loaded the valid ids are 0 and 1, so 2 is the first one out of
  // range.
  EXPECT_EQ(ModelClassManager::GetClass(2), nullptr);
  EXPECT_TRUE(asserts.sawExpression("id < numClasses"));

  ModelClassManager::Shutdown();
  EXPECT_FALSE(ModelClassManager::IsInitialised());
  asserts.clear();
  EXPECT_FALSE(ModelClassManager::ReleaseClasses());
  EXPECT_TRUE(asserts.sawExpression("initialised"));
  std::uint32_t id = 0;
  // The definition file for "kept" is still on disk and loading is allowed, so the failure comes
  // from the manager being shut down.
  EXPECT_FALSE(ModelClassManager::FindClass("kept", &id, true));
  EXPECT_EQ(ModelClassManager::GetDefaultClass(), nullptr);

  ASSERT_TRUE(ModelClassManager::Init());
  // Starting again after a shutdown is accepted, but it begins with the default class alone;
  // "kept" does not come back by itself.
  EXPECT_EQ(ModelClassManager::GetNumClasses(), 1u);
  EXPECT_EQ(ModelClassManager::GetDefaultClassId(), 0u);
}

}  // namespace model_class_test
