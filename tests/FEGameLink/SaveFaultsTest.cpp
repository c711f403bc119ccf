// Writing a save from child processes that the system stops: a file-size limit fails the
// write and keeps the save it was to replace byte for byte, and a SIGKILL at any moment of a
// run of saves leaves a whole save, old or new.
#include "FEGameLink/FEGameLink.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace save_faults_test {

namespace {

void prepare(CFEGameLink& link, std::int32_t completed) {
  link.Semi.TotalMissions = 12;
  link.Semi.CurrentGame.TotalMissionsCompleted = completed;
  link.Semi.CurrentGame.NextMission = 0;
  const char16_t name[] = u"Kept";
  std::memcpy(link.SaveGameName, name, sizeof name);
  link.SaveTargetNumber = 4;
}

// The save as the link lists and loads it: 0 when it fails, else its missions completed + 1.
std::int32_t loadable(std::int32_t number) {
  CFEGameLink reader;
  reader.Semi.TotalMissions = 12;
  std::int32_t failType = 0;
  if (!reader.LoadSaveGame(nullptr, DISK_PORT, 0, number, &failType)) return 0;
  return reader.Semi.CurrentGame.TotalMissionsCompleted + 1;
}

class SaveFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFEGameLink link;
    prepare(link, 1);
    ASSERT_TRUE(link.WriteSaveGame(DISK_PORT, 0, 4));
    original = dir.readFile("data/SavedGames/4");
    ASSERT_EQ(original.size(), GAMESAVESIZE);
  }
  testing_support::ScratchDir dir;
  std::string original;
};

TEST_F(SaveFaultsTest, AFileSizeLimitFailsTheWriteAndKeepsThePreviousSave) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CFEGameLink link;
    prepare(link, 2);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(link.WriteSaveGame(DISK_PORT, 0, 4) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "WriteSaveGame reported success past the size limit";
  EXPECT_EQ(dir.readFile("data/SavedGames/4"), original);
  EXPECT_EQ(loadable(4), 2);
}

TEST_F(SaveFaultsTest, KilledDuringSavesLeavesAWholeOldOrNewSave) {
  std::mt19937 random(93);
  for (int round = 0; round < 8; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CFEGameLink link;
      for (std::int32_t completed = 2;; completed = completed == 9 ? 2 : completed + 1) {
        prepare(link, completed);
        link.WriteSaveGame(DISK_PORT, 0, 4);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::int32_t found = loadable(4);
    EXPECT_GE(found, 2) << "round " << round;  // missions completed 1..9, as one of the writes left it
    EXPECT_LE(found, 10) << "round " << round;
  }
}

}  // namespace

}  // namespace save_faults_test
