// The load and save workers on a virtual clock: a quick load or save is held to about a
// second, failures are reported at once, and each end is reported exactly once. The main
// thread keeps polling and reading the link meanwhile, as the front end does while it draws
// (under ThreadSanitizer: a QUARNEL_TSAN build's FEGameLink_tests --gtest_filter='AsyncSaveLoad*').
#include "FEGameLink/FEGameLink.h"
#include "platform/win32/Win32Clock.h"
#include "support/ScratchDir.h"
#include "winfile/BaseFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace async_save_load_test {

namespace {

platform::VirtualClock* g_clock = nullptr;
std::atomic<DWORD> g_openDelay{0};

// A save file opening takes g_openDelay on the virtual clock.
void slowOpen(const char* name, std::uint32_t) {
  if (g_clock && std::strstr(name, "avedgames")) g_clock->advance(g_openDelay.load());
}

class AsyncSaveLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_openDelay = 0;
    g_clock = &clock;
    platform::setClock(&clock);
    CBaseFile::SetOpenObserver(&slowOpen);
    link.Semi.TotalMissions = 12;
    link.Semi.CurrentGame.TotalMissionsCompleted = 5;
    link.Semi.CurrentGame.NextMission = 3;
    const char16_t name[] = u"Worker";
    std::memcpy(link.SaveGameName, name, sizeof name);
    link.SaveTargetNumber = 1;
    ASSERT_TRUE(link.WriteSaveGame(DISK_PORT, 0, 1));
  }
  void TearDown() override {
    CBaseFile::SetOpenObserver(nullptr);
    platform::resetClock();
    g_clock = nullptr;
  }
  // Polls as the dialogues do, once a "frame", reading the settings the front end draws
  // with, until the worker's end is reported; the virtual time of that report.
  template <class Status>
  std::int32_t poll(Status status, DWORD* reportedAt) {
    std::int32_t result = AL_RUNNING;
    std::int32_t drawn = 0;
    while ((result = status()) == AL_RUNNING) {
      drawn += link.Brightness + link.MusicVolume;
      std::this_thread::yield();
    }
    *reportedAt = clock.milliseconds();
    EXPECT_NE(drawn, 1);  // keeps the reads
    return result;
  }

  testing_support::ScratchDir dir;
  platform::VirtualClock clock{5000};
  CFEGameLink link;
};

TEST_F(AsyncSaveLoadTest, AQuickLoadIsHeldToASecondAndReportedOnce) {
  g_openDelay = 50;
  std::memset(&link.Semi.CurrentGame, 0, sizeof link.Semi.CurrentGame);
  const DWORD start = clock.milliseconds();
  ASSERT_TRUE(link.StartAsyncLoad(nullptr, DISK_PORT, 0, 1));
  DWORD reported = 0;
  EXPECT_EQ(poll([this] { return link.GetAsyncLoadStatus(); }, &reported), AL_DONE);
  EXPECT_GE(reported - start, 1000u);
  EXPECT_LT(reported - start, 1200u);
  EXPECT_EQ(link.GetAsyncLoadStatus(), AL_NOTRUNNING);
  EXPECT_EQ(link.Semi.CurrentGame.TotalMissionsCompleted, 5);
  EXPECT_EQ(std::u16string(link.LoadedSaveName), u"Worker");
}

TEST_F(AsyncSaveLoadTest, FailedLoadsAreReportedAtOnceByKind) {
  struct Case {
    const char* contents;  // null: no file
    std::int32_t status;
  };
  for (const Case& c : {Case{nullptr, AL_FAILED}, Case{"damaged", AL_UNUSABLE}}) {
    if (c.contents) dir.writeFile("data/savedgames/6", c.contents);
    const DWORD start = clock.milliseconds();
    ASSERT_TRUE(link.StartAsyncLoad(nullptr, DISK_PORT, 0, 6));
    DWORD reported = 0;
    EXPECT_EQ(poll([this] { return link.GetAsyncLoadStatus(); }, &reported), c.status);
    EXPECT_EQ(reported, start) << "no hold after a failure";
    EXPECT_EQ(link.GetAsyncLoadStatus(), AL_NOTRUNNING);
  }
}

TEST_F(AsyncSaveLoadTest, ASaveIsHeldPastASecondAndWritesTheTarget) {
  link.SaveTargetNumber = 3;
  link.NewCampaignSpaceCheck = true;
  const DWORD start = clock.milliseconds();
  ASSERT_TRUE(link.StartAsyncSave(nullptr, DISK_PORT, 0, 3, true));
  DWORD reported = 0;
  EXPECT_EQ(poll([this] { return link.GetAsyncSaveStatus(); }, &reported), AL_DONE);
  EXPECT_GE(reported - start, 1001u);
  EXPECT_EQ(link.GetAsyncSaveStatus(), AL_NOTRUNNING);
  EXPECT_FALSE(link.NewCampaignSpaceCheck);
  EXPECT_TRUE(dir.exists("data/SavedGames/3"));

  // A target that cannot be written (a folder in its place) fails at once.
  dir.writeFile("data/SavedGames/5/blocker", "");
  link.SaveTargetNumber = 5;
  const DWORD again = clock.milliseconds();
  ASSERT_TRUE(link.StartAsyncSave(nullptr, DISK_PORT, 0, 5, false));
  EXPECT_EQ(poll([this] { return link.GetAsyncSaveStatus(); }, &reported), AL_FAILED);
  EXPECT_EQ(reported, again);
}

TEST_F(AsyncSaveLoadTest, TheLinkOutlivesAWorkerItDidNotReport) {
  // Destroying the link while its worker still holds the save back waits for the worker.
  auto* other = new CFEGameLink;
  other->Semi.TotalMissions = 12;
  other->StartAsyncLoad(nullptr, DISK_PORT, 0, 1);
  delete other;
  SUCCEED();
}

}  // namespace

namespace {

TEST_F(AsyncSaveLoadTest, OnlyACampaignSavedOrLoadedByAWorkerIsAutosaved) {
  struct Case {
    const char* what;
    bool load;
    std::int32_t number;  // 6 has no file, 5 a folder in its place
    bool autosaveOff;
  };
  dir.writeFile("data/SavedGames/5/blocker", "");
  const Case cases[] = {{"a failed load", true, 6, true},
                        {"a failed save", false, 5, true},
                        {"a load", true, 1, false},
                        {"a save", false, 1, false}};
  for (const Case& c : cases) {
    link.SaveRequestOff = true;
    link.SaveTargetNumber = c.number;
    DWORD reported = 0;
    if (c.load) {
      ASSERT_TRUE(link.StartAsyncLoad(nullptr, DISK_PORT, 0, c.number));
      poll([this] { return link.GetAsyncLoadStatus(); }, &reported);
    } else {
      ASSERT_TRUE(link.StartAsyncSave(nullptr, DISK_PORT, 0, c.number, false));
      poll([this] { return link.GetAsyncSaveStatus(); }, &reported);
    }
    EXPECT_EQ(link.SaveRequestOff, c.autosaveOff) << c.what;
  }
}

}  // namespace

}  // namespace async_save_load_test
