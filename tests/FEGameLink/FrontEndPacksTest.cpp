// The link's front-end and init packs: a built front-end pack holds every file the front end
// read (checked by an independent Python reader against the list beside it), a pack that does
// not open leaves the files coming from the disk, and an automatic pack build opens no
// front-end pack. The front end's own audio manager runs silent without a sound device.
#include "Audio/AudioManager.h"
#include "FEGameLink/FEGameLink.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace front_end_packs_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

class FrontEndPacksTest : public ::testing::Test {
 protected:
  void SetUp() override { cleanPackState(); }
  void TearDown() override { cleanPackState(); }
  static void cleanPackState() {
    if (PackFile::IsInitialised()) PackFile::Shutdown();
    CBaseFile::s_packMode = PACKMODE_OFF;
  }
  static std::string readAll(const char* name) {
    CBaseFile file;
    if (!file.Open(name, FILE_READ)) return "";
    std::string text(file.GetSize(), '\0');
    std::uint32_t got = 0;
    file.Read(text.data(), static_cast<std::uint32_t>(text.size()), &got);
    text.resize(got);
    return text;
  }
  ScratchDir dir;
};

TEST_F(FrontEndPacksTest, ABuiltFrontEndPackHoldsEveryFileTheFrontEndRead) {
  dir.writeFile("data/frontend/main.fe", "screen main\r\n");
  dir.writeFile("data/frontend/fonts/big.txt", std::string(70000, 'f'));
  dir.writeFile("data/frontend/unread.txt", "never read");
  CFEGameLink link;
  link.FrontEnd = 2;
  link.OpenMainFEPack();
  ASSERT_TRUE(link.FEPackOpen);
  EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_BUILD);
  EXPECT_EQ(readAll("data\\frontend\\main.fe"), "screen main\r\n");
  EXPECT_EQ(readAll("data\\frontend\\fonts\\big.txt").size(), 70000u);
  link.CloseMainFEPack();
  EXPECT_FALSE(link.FEPackOpen);
  EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_OFF);
  EXPECT_FALSE(PackFile::IsInitialised());
#ifdef QUARNEL_SAVE_PYTHON
  const std::string command = std::string(QUARNEL_SAVE_PYTHON) + " " + QUARNEL_PACK_SCRIPT + " " + dir.path() +
                              "/data/MainFE.pck " + dir.path() + "/data/mainfe.txt " + dir.path() + " 1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = "";
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(got);
  EXPECT_STREQ(line, "files 2\n");
#endif

  // The pack reads back through the link in read mode.
  dir.writeFile("data/frontend/main.fe", "changed on disk\r\n");
  link.FrontEnd = 1;
  link.OpenMainFEPack();
  ASSERT_TRUE(link.FEPackOpen);
  EXPECT_EQ(readAll("data\\frontend\\main.fe"), "screen main\r\n");
  link.CloseMainFEPack();
  EXPECT_EQ(readAll("data\\frontend\\main.fe"), "changed on disk\r\n");
}

TEST_F(FrontEndPacksTest, APackThatDoesNotOpenLeavesTheDisk) {
  struct Case {
    bool init;
    std::int32_t mode;
    const char* message;
  };
  const Case cases[] = {{false, 1, "Failed to open MainFE pack file for reading"},
                        {true, 1, "Failed to open Init pack file for reading"},
                        {false, 7, "Invalid pack mode"}};
  for (const Case& c : cases) {
    CFEGameLink link;
    AssertCapture asserts;
    if (c.init) {
      link.Init = c.mode;
      link.OpenInitPack();
    } else {
      link.FrontEnd = c.mode;
      link.OpenMainFEPack();
    }
    EXPECT_TRUE(asserts.sawMessage(c.message)) << c.message;
    EXPECT_FALSE(link.FEPackOpen || link.InitPackOpen) << c.message;
    EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_OFF) << c.message;
    EXPECT_FALSE(PackFile::IsInitialised()) << c.message;
    asserts.clear();
    link.CloseMainFEPack();  // closing what is not open does nothing
    link.CloseInitPack();
    EXPECT_EQ(asserts.count(), 0u);
  }
}

TEST_F(FrontEndPacksTest, AnAutomaticPackBuildOpensNoFrontEndPack) {
  dir.writeFile("data/MainFE.pck", std::string(4, '\0'));
  for (std::int32_t mode : {1, 2}) {
    CFEGameLink link;
    link.AutoPack = 1;
    link.FrontEnd = mode;
    link.OpenMainFEPack();
    EXPECT_FALSE(link.FEPackOpen) << mode;
    EXPECT_EQ(link.FrontEnd, 0) << mode;
    EXPECT_EQ(CBaseFile::s_packMode, PACKMODE_OFF);
  }
  // The init pack is not the front end's: it opens.
  dir.writeFile("data/Init.pck", std::string(4, '\0'));
  CFEGameLink link;
  link.AutoPack = 1;
  link.Init = 1;
  link.OpenInitPack();
  EXPECT_TRUE(link.InitPackOpen);
  link.OpenInitPack();  // already open: nothing happens
  EXPECT_TRUE(PackFile::IsInitialised());
  link.CloseInitPack();
  EXPECT_FALSE(link.InitPackOpen);
}

TEST(FrontEndAudio, TheFrontEndHasItsOwnManagerBesideTheGames) {
  CAudioManager game;
  ASSERT_TRUE(game.init());
  CFEGameLink link;
  link.createFrontEndAudio(&game, true, "data\\music\\frontend.wav", "data\\music\\second.wav");
  ASSERT_NE(link.AudioManager, nullptr);
  EXPECT_NE(link.AudioManager, &game);
  EXPECT_EQ(link.GameAudioManager, &game);
  EXPECT_EQ(link.playMusic, 1);
  EXPECT_STREQ(link.musicFiles[1], "data\\music\\second.wav");
  link.updateFrontEndAudio();
}

}  // namespace

}  // namespace front_end_packs_test
