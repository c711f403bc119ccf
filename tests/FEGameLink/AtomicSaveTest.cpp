// Saving the settings from child processes that the system stops: a file-size limit below
// the new file's size makes the save fail with the old file untouched, and a SIGKILL at any
// moment of a run of saves leaves either the old or the new file, never a mix or nothing.
#include "FEGameLink/FEGameLink.h"
#include "support/ScratchDir.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace atomic_save_test {

namespace {

const std::string SMALL = "gameconfig\n{\n\tvideo\n\t{\n\t\tResolutionIdx\t1\n\t}\n}\n";

// A link holding the settings of persist2.txt with keys added, so that a save writes more.
void loadWithPadding(CFEGameLink& link, int keys) {
  link.LoadSettingsFiles(0);
  ASSERT_NE(link.FELinkBlock, nullptr);
  for (int i = 0; i < keys; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Padding%05d", i);
    link.FELinkBlock->setInt(key, i);
  }
}

class AtomicSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.writeFile("data/persist2.txt", SMALL); }
  testing_support::ScratchDir dir;
};

TEST_F(AtomicSaveTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CFEGameLink link;
    loadWithPadding(link, 400);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(link.SaveSettings() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "SaveSettings reported success past the size limit";
  EXPECT_EQ(dir.readFile("data/persist2.txt"), SMALL);
}

TEST_F(AtomicSaveTest, KilledMidSaveLeavesTheOldOrTheNewFileWhole) {
  // The file each save writes, as a completed save leaves it.
  std::string saved;
  {
    CFEGameLink link;
    loadWithPadding(link, 4000);
    ASSERT_TRUE(link.SaveSettings());
    saved = dir.readFile("data/persist2.txt");
    dir.writeFile("data/persist2.txt", SMALL);
  }
  std::mt19937 random(89);
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CFEGameLink link;
      loadWithPadding(link, 4000);
      for (;;) link.SaveSettings();
    }
    usleep(1000 + random() % 30000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = dir.readFile("data/persist2.txt");
    ASSERT_TRUE(now == SMALL || now == saved) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace

}  // namespace atomic_save_test
