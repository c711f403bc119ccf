// The front-end link stand-in's settings files and languages, as start-up uses them.
#include "Fenwold/FrontEndSettingsStandIn.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <gtest/gtest.h>

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Exercises the front-end link against real files in a scratch folder, and key bindings resolved
// through the project data. Loading settings copies the game config to the persist file when there
// is none yet, then fills the video fields; storing a value and saving rewrites the persist file.
// Languages come from separate list files, picked by the demo flag. Key resolving reaches the link
// through the FELink pointer, so that must be set first.
constexpr const char* GAMECONFIG_TEXT =
    "gameconfig\n{\n video\n {\n  ResolutionIdx 3\n  AntialiasingIdx 2\n  VideoQuality 1\n  BitDepthIdx 0\n }\n"
    " level\n {\n  currentlevelpath data\\levels\\one\\\n }\n}\n";

}  // namespace

TEST(FrontEndLinkStandIn, FirstRunCopiesTheGameConfigAndReadsTheVideoBlock) {
  ScratchDir dir;
  dir.writeFile("data/gameconfig.txt", GAMECONFIG_TEXT);
  CFEGameLink link;
  link.LoadSettingsFiles(0);
  EXPECT_TRUE(link.FirstRun);
  EXPECT_EQ(dir.readFile("data/persist2.txt"), GAMECONFIG_TEXT);
  ASSERT_NE(link.FELinkBlock, nullptr);
  EXPECT_EQ(link.ResolutionIdx, 3);
  EXPECT_EQ(link.AntialiasingIdx, 2);
  EXPECT_EQ(link.VideoQuality, 1);
  EXPECT_EQ(link.BitDepthIdx, 0);

  // Later runs read the user's copy, not the shipped defaults.
  dir.writeFile("data/persist2.txt", "gameconfig\n{\n video\n {\n  ResolutionIdx 5\n }\n}\n");
  // A fresh link holds nothing from the first load, and gameconfig.txt still says 3, so reading 5
  // can only come from persist2.txt.
  CFEGameLink again;
  again.LoadSettingsFiles(0);
  EXPECT_FALSE(again.FirstRun);
  EXPECT_EQ(again.ResolutionIdx, 5);
}

TEST(FrontEndLinkStandIn, SavePersistReplacesTheFileOnlyWhenTheWriteSucceeds) {
  ScratchDir dir;
  dir.writeFile("data/gameconfig.txt", GAMECONFIG_TEXT);
  CFEGameLink link;
  link.LoadSettingsFiles(0);
  link.StoreResolutionIdx(7);
  ASSERT_TRUE(link.SavePersist());
  const std::string saved = dir.readFile("data/persist2.txt");
  EXPECT_NE(saved.find("ResolutionIdx\t7"), std::string::npos) << saved;

  // A temporary that cannot be written (a folder stands in its place): the old file stays whole.
  char temporary[FILE_NAME_SIZE];
  ASSERT_TRUE(makeTemporaryPath("data\\Persist2.txt", temporary));
  ASSERT_TRUE(CreateDirectoryA(temporary, nullptr));
  link.StoreResolutionIdx(9);
  EXPECT_FALSE(link.SavePersist());
  // The failed save must leave the text stored for 7, with no trace of 9.
  EXPECT_EQ(dir.readFile("data/persist2.txt"), saved);
}

TEST(FrontEndLinkStandIn, UnreadablePersistIsRemovedAndReported) {
  ScratchDir dir;
  dir.writeFile("data/persist2.txt", "gameconfig\n{\n video\n");  // no closing brace
  CFEGameLink link;
  AssertCapture asserts;
  link.LoadSettingsFiles(0);
  EXPECT_TRUE(asserts.sawExpression("PersistLoaded"));
  EXPECT_FALSE(dir.exists("data/persist2.txt"));
  // No gameconfig.txt was written here, so nothing can refill the index and it stays at -1.
  EXPECT_EQ(link.ResolutionIdx, -1);
}

TEST(FrontEndLinkStandIn, LanguagesAreListedAndTheChosenOneLowerCased) {
  ScratchDir dir;
  // These lines end in CR LF and the longer list below in LF alone; the exact comparisons would
  // show a carriage return left on a name.
  dir.writeFile("data/languages.txt", "english\r\nfrench\r\ngerman\r\n");
  dir.writeFile("data/demolanguages.txt", "english\r\n");
  struct Case {
    const char* wanted;
    std::int32_t demo;
    std::uint32_t count;
    const char* current;
  };
  // Matching ignores case, and an unlisted name falls back to the first entry: "klingon" gives
  // "english", as does "French" under the demo list, which has one language.
  const Case cases[] = {{"French", 0, 3, "french"}, {"GERMAN", 0, 3, "german"}, {"klingon", 0, 3, "english"},
                        {"French", 1, 1, "english"}};
  for (const Case& c : cases) {
    CFEGameLink link;
    link.GameDemo = c.demo;
    link.ReadLanguages(c.wanted);
    EXPECT_EQ(link.languageCount, c.count) << c.wanted;
    EXPECT_STREQ(link.currentLanguage, c.current) << c.wanted;
  }
  std::string many;
  for (int i = 0; i < 12; ++i) many += "lang" + std::to_string(i) + "\n";
  dir.writeFile("data/languages.txt", many);
  CFEGameLink link;
  // "lang11" is the twelfth name, beyond the MAX_LANGUAGES entries kept, so it counts as unlisted
  // and "lang0" is chosen.
  link.ReadLanguages("lang11");
  EXPECT_EQ(link.languageCount, MAX_LANGUAGES);
  EXPECT_STREQ(link.currentLanguage, "lang0");
}

TEST(FrontEndLinkStandIn, KeyBindingsResolveThroughTheLink) {
  resetProjData();
  createProjData();
  CFEGameLink link;
  link.keyAssignments[0] = 65;
  link.keyAssignments[1] = 258;
  link.keyAssignments[33] = 290;
  getProjData()->FELink = &link;
  ResolveKeyBindings();
  EXPECT_EQ(getProjData()->resolvedBindings[0], 65u);
  EXPECT_EQ(getProjData()->resolvedBindings[1], 4u);
  EXPECT_EQ(getProjData()->resolvedBindings[33], 0x80000008u);
  // The project data points at a local link, so the pointer is cleared before that link goes out
  // of scope.
  getProjData()->FELink = nullptr;
  resetProjData();
}
