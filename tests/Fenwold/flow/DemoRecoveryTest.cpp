// A recording that never finished (the process killed in play, a crash, a second Ctrl-C) is
// kept at the next start: its whole steps under the demo's name, or beside a stored demo under
// the next free index, never over it; a temporary with nothing to keep goes. The leftovers are
// made the way a killed recorder leaves them: a real recording's temporary and journal, taken
// before its close. Also what a recording whose writes fail says and leaves, and what the
// rescue and a recording do with something other than a file under the temporary's name.
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoRecovery.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "support/ScratchDir.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// In a level folder of the game folder's data folder, as the game names its demos.
constexpr const char* DEMO = "data/vale/demo007_HI.dmo";
constexpr const char* BESIDE = "data/vale/demo008_HI.dmo";
constexpr const char* JOURNAL = "data/DemoRecording.txt";
constexpr std::size_t HEADER = 44;

// The host spelling of a game path the test made.
std::string host(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The steps of an ended demo's bytes; 0 when they are not one.
std::uint32_t stepsOf(const std::string& bytes) {
  const TWholeDemo whole = wholeDemoSteps(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return whole.ended ? whole.steps : 0;
}

// A root test thread writes into a read-only folder anyway: it gives up that power (the
// capability to override file permissions) while it lives, as a player's program has none.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, data_) != 0) return;
    saved_ = data_[0].effective;
    data_[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    dropped_ = syscall(SYS_capset, &header_, data_) == 0;
  }
  ~WithoutPermissionOverride() {
    if (!dropped_) return;
    data_[0].effective = saved_;
    syscall(SYS_capset, &header_, data_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data_[2] = {};
  std::uint32_t saved_ = 0;
  bool dropped_ = false;
};

class DemoRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    getDemoFile().close();
    resetProjData();
    resetFELink();
    // The settings' weapon lists, which the recording keeps after its header.
    auto* settings = new CBlock("gameinfo");
    auto* mech = new CBlock("MechWeapons");
    mech->addString("MechWeapon1", "data\\weapons\\player_lancer.txt");
    settings->addParameter(mech);
    feLink().FELinkBlock = settings;
    std::snprintf(getProjData()->demoFileName, sizeof getProjData()->demoFileName, "%s", DEMO);
    char temporary[FILE_NAME_SIZE];
    ASSERT_TRUE(makeTemporaryPath(DEMO, temporary));
    temporary_ = temporary;
  }
  void TearDown() override {
    getDemoFile().close();
    delete feLink().FELinkBlock;
    feLink().FELinkBlock = nullptr;
    resetProjData();
  }

  // What a recorder killed after `steps` whole steps (and a step cut short in its write) leaves:
  // its temporary and its journal. Also returns the whole demo its close would have made.
  std::string leaveKilledRecording(int steps, bool cutShort) {
    CDemoFile& demo = getDemoFile();
    EXPECT_TRUE(demo.openForRecording(false));
    EXPECT_TRUE(dir.exists(JOURNAL));
    for (int step = 0; step < steps; ++step) {
      TInputFrame frame{};
      frame.pads[0].lX = step;
      frame.present[0] = 1;
      EXPECT_TRUE(demo.writeFrame(frame));
      EXPECT_TRUE(demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
    }
    const std::string left = dir.readFile(temporary_);
    const std::string journal = dir.readFile(JOURNAL);
    demo.close();
    const std::string whole = dir.readFile(DEMO);
    std::remove(DEMO);
    dir.writeFile(temporary_, cutShort ? left + std::string("\xFD\x01\x02", 3) : left);
    dir.writeFile(JOURNAL, journal);
    return whole;
  }

  std::string recoverSaying() {
    keepLogInMemory(true);
    recoverDemoRecording();
    const std::string log = memoryLogContents();
    keepLogInMemory(false);
    resetLog();
    return log;
  }

  testing_support::ScratchDir dir;
  std::string temporary_;
};

TEST_F(DemoRecoveryTest, AKilledRecordingsWholeStepsAreKeptUnderItsNameOrBesideAStoredDemo) {
  struct Case {
    const char* name;
    bool stored;
    bool cutShort;
  } cases[] = {
      {"no stored demo, killed between two steps", false, false},
      {"no stored demo, killed in a step's write", false, true},
      {"a stored demo, killed in a step's write", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = leaveKilledRecording(3, c.cutShort);
    ASSERT_GT(whole.size(), HEADER);
    if (c.stored) dir.writeFile(DEMO, "the stored demo");
    const std::string said = recoverSaying();
    const char* kept = c.stored ? BESIDE : DEMO;
    // The three steps, the weapons kept with them, and an end: what the close would have made.
    EXPECT_EQ(dir.readFile(kept), whole);
    EXPECT_NE(whole.find("player_lancer"), std::string::npos);
    EXPECT_NE(said.find(std::string("kept as ") + kept + " (3 steps)"), std::string::npos) << said;
    if (c.stored) {
      EXPECT_EQ(dir.readFile(DEMO), "the stored demo");
      EXPECT_NE(said.find(std::string("beside the stored demo ") + DEMO), std::string::npos) << said;
    }
    EXPECT_FALSE(dir.exists(temporary_));
    EXPECT_FALSE(dir.exists(JOURNAL));
    std::remove(DEMO);
    std::remove(BESIDE);
  }
}

TEST_F(DemoRecoveryTest, LeftoversWithNothingToKeepGoAndTouchNoDemo) {
  // Killed before its first step: the temporary holds the header alone.
  leaveKilledRecording(0, true);
  dir.writeFile(DEMO, "the stored demo");
  recoverSaying();
  EXPECT_FALSE(dir.exists(temporary_));
  EXPECT_FALSE(dir.exists(JOURNAL));
  EXPECT_FALSE(dir.exists(BESIDE));
  EXPECT_EQ(dir.readFile(DEMO), "the stored demo");

  // A journal whose temporary is gone, and one that names no demo: both go, nothing else does.
  for (const char* journal : {"data/vale/demo007_HI.dmo\r\n", "persist2.txt\r\n", "\r\n"}) {
    SCOPED_TRACE(journal);
    dir.writeFile(JOURNAL, journal);
    dir.writeFile("persist2.txt", "settings");
    recoverSaying();
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_EQ(dir.readFile("persist2.txt"), "settings");
    EXPECT_EQ(dir.readFile(DEMO), "the stored demo");
  }

  // No journal at all (the last recording finished): nothing happens.
  const std::string before = dir.readFile(DEMO);
  EXPECT_EQ(recoverSaying(), "");
  EXPECT_EQ(dir.readFile(DEMO), before);
}

// A finished recording leaves no journal; one whose close fails to name the demo leaves none
// either (nothing of it is kept: the temporary went with the failure).
TEST_F(DemoRecoveryTest, AFinishedRecordingLeavesNoJournal) {
  for (bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flush after frame" : "kept open");
    ASSERT_TRUE(getDemoFile().openForRecording(flush));
    EXPECT_EQ(dir.exists(JOURNAL), !flush);  // with flush after frame the demo has its name already
    getDemoFile().close();
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_TRUE(dir.exists(DEMO));
  }
}

// The journal is a file anyone can write: a name in it outside the data folder's level
// folders is refused in one line, and nothing there (a cut recording's temporary, a stored
// demo, the next index's name) is read, cut, renamed or removed.
TEST_F(DemoRecoveryTest, AJournalNamingAFileOutsideTheLevelFoldersTouchesNothingThere) {
  leaveKilledRecording(3, false);
  const std::string left = dir.readFile(temporary_);
  std::remove(temporary_.c_str());
  char outsideTemplate[] = "/tmp/quarnel-outside-XXXXXX";
  ASSERT_NE(mkdtemp(outsideTemplate), nullptr);
  const std::filesystem::path outside = outsideTemplate;
  std::string climbing = std::filesystem::relative(outside, std::filesystem::current_path()).string();
  for (char& c : climbing)
    if (c == '/') c = '\\';
  ASSERT_EQ(climbing.rfind("..\\", 0), 0u) << climbing;
  std::filesystem::create_directory_symlink(outside, "data/linked");
  const struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"an absolute path", (outside / "demo000_HI.dmo").string()},
      {"a path climbing out with ..", climbing + "\\demo000_HI.dmo"},
      {"the game folder, beside its data folder", "data\\..\\demo000_HI.dmo"},
      {"a link in the data folder to a folder outside", "data\\linked\\demo000_HI.dmo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + (": " + c.name));
    char temporary[FILE_NAME_SIZE];
    ASSERT_TRUE(makeTemporaryPath(c.name.c_str(), temporary));
    dir.writeFile(host(temporary), left);
    dir.writeFile(host(c.name), "a stored demo");
    dir.writeFile(JOURNAL, c.name + "\r\n");
    const std::string said = recoverSaying();
    EXPECT_EQ(dir.readFile(host(temporary)), left);
    EXPECT_EQ(dir.readFile(host(c.name)), "a stored demo");
    std::string next = host(c.name);
    next.replace(next.size() - 10, 3, "001");
    EXPECT_FALSE(dir.exists(next));
    EXPECT_NE(said.find("names " + c.name + ", outside the game folder's level folders"), std::string::npos) << said;
    EXPECT_EQ(said.find("kept as"), std::string::npos) << said;
    EXPECT_FALSE(dir.exists(JOURNAL));
    std::remove(host(temporary).c_str());
    std::remove(host(c.name).c_str());
  }
  std::filesystem::remove_all(outside);
}

// Steps that cannot be kept yet (their folder read-only, at the start or at the recording's
// own close) stay in their temporary with the journal that names them, and a new recording
// does not take them over: a later start that can keep them does.
TEST_F(DemoRecoveryTest, StepsThatCannotBeKeptKeepTheirJournalUntilAStartCan) {
  for (bool atClose : {false, true}) {
    SCOPED_TRACE(atClose ? "the folder read-only at the recording's close" : "read-only at the next start");
    std::string whole;
    if (atClose) {
      ASSERT_TRUE(getDemoFile().openForRecording(false));
      TInputFrame frame{};
      frame.present[0] = 1;
      for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(getDemoFile().writeFrame(frame));
        ASSERT_TRUE(getDemoFile().writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr));
      }
      chmod("data/vale", 0555);
      WithoutPermissionOverride readOnly;
      getDemoFile().close();
    } else {
      whole = leaveKilledRecording(3, false);
      chmod("data/vale", 0555);
    }
    {
      WithoutPermissionOverride readOnly;
      for (int start = 0; start < 2; ++start) {
        const std::string said = recoverSaying();
        EXPECT_NE(said.find("could not be kept as " + std::string(DEMO)), std::string::npos) << said;
        EXPECT_TRUE(dir.exists(JOURNAL));
        EXPECT_TRUE(dir.exists(temporary_));
      }
      const std::string left = dir.readFile(temporary_);
      keepLogInMemory(true);
      EXPECT_FALSE(getDemoFile().openForRecording(false));
      const std::string said = memoryLogContents();
      keepLogInMemory(false);
      resetLog();
      EXPECT_NE(said.find("is not recorded"), std::string::npos) << said;
      EXPECT_EQ(dir.readFile(temporary_), left);
      EXPECT_TRUE(dir.exists(JOURNAL));
    }
    chmod("data/vale", 0755);
    const std::string said = recoverSaying();
    EXPECT_NE(said.find("kept as " + std::string(DEMO) + " (3 steps)"), std::string::npos) << said;
    if (!atClose) {
      EXPECT_EQ(dir.readFile(DEMO), whole);
    }
    EXPECT_EQ(stepsOf(dir.readFile(DEMO)), 3u);
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_FALSE(dir.exists(temporary_));
    std::remove(DEMO);
  }
}

// A link under the temporary's name (to a demo-shaped file outside the game folder), a folder
// or a named pipe there: the next start refuses the journal's rescue in one line, and a new
// recording of that demo does not start; nothing is read, cut, renamed or removed.
TEST_F(DemoRecoveryTest, AnythingButARegularFileUnderTheTemporarysNameIsLeftAlone) {
  leaveKilledRecording(3, false);
  const std::string temporaryBytes = dir.readFile(temporary_);
  const std::string journal = dir.readFile(JOURNAL);
  std::remove(temporary_.c_str());
  char outsideTemplate[] = "/tmp/quarnel-outside-XXXXXX";
  ASSERT_NE(mkdtemp(outsideTemplate), nullptr);
  const std::string outsideFile = std::string(outsideTemplate) + "/someones.dmo";
  struct Case {
    const char* what;
    const char* fault;
    std::function<void()> place;
  } cases[] = {
      {"a link to a demo-shaped file outside the game folder", "a link",
       [&] { std::filesystem::create_symlink(outsideFile, temporary_); }},
      {"a link to nothing", "a link", [&] { std::filesystem::create_symlink(outsideFile + ".gone", temporary_); }},
      {"a folder", "not a regular file", [&] { std::filesystem::create_directory(temporary_); }},
      {"a named pipe", "not a regular file", [&] { ASSERT_EQ(mkfifo(temporary_.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::FILE* out = std::fopen(outsideFile.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(temporaryBytes.data(), 1, temporaryBytes.size(), out);
      std::fclose(out);
    }
    c.place();
    const auto outsideBytes = [&] {
      std::FILE* in = std::fopen(outsideFile.c_str(), "rb");
      std::string bytes;
      if (!in) return bytes;
      for (int ch; (ch = std::fgetc(in)) != EOF;) bytes += static_cast<char>(ch);
      std::fclose(in);
      return bytes;
    };
    const std::uint64_t assertionsBefore = assertionFailureCount();

    dir.writeFile(JOURNAL, journal);
    const std::string said = recoverSaying();
    EXPECT_NE(said.find(std::string("whose temporary ") + temporary_ + " is " + c.fault), std::string::npos) << said;
    EXPECT_EQ(said.find("kept as"), std::string::npos) << said;
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(DEMO)));
    EXPECT_EQ(outsideBytes(), temporaryBytes);

    keepLogInMemory(true);
    EXPECT_FALSE(getDemoFile().openForRecording(false));
    const std::string recording = memoryLogContents();
    keepLogInMemory(false);
    resetLog();
    EXPECT_NE(recording.find(std::string("the demo ") + DEMO + " is not recorded: its temporary file " + temporary_ +
                             " is " + c.fault),
              std::string::npos)
        << recording;
    EXPECT_FALSE(dir.exists(JOURNAL));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(DEMO)));
    EXPECT_EQ(outsideBytes(), temporaryBytes);
    EXPECT_EQ(assertionFailureCount(), assertionsBefore);

    const auto status = std::filesystem::symlink_status(temporary_);
    EXPECT_EQ(std::string(c.fault) == "a link", std::filesystem::is_symlink(status));
    std::filesystem::remove(temporary_);
  }
  EXPECT_FALSE(std::filesystem::exists(outsideFile + ".gone"));
  std::filesystem::remove_all(outsideTemplate);
}

// A recording whose writes fail (a full level folder, a file size limit) says so in one line
// naming the demo and why, raises no assertion and leaves the stored demo as it was, or, when
// its steps had begun, ends as a demo of the steps before.
class DemoWriteFailureTest : public DemoRecoveryTest {
 protected:
  enum class Limit { SizeInHeader, SizeAfterTwoSteps, FullFolder };

  // Run in a child process: what went otherwise than a handled failure ("" when nothing), or
  // "unavailable" when the failure cannot be made here.
  std::string recordWithFailingWrites(Limit limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    std::string problems;
    const auto expect = [&](bool holds, const std::string& what) {
      if (!holds) problems += what + "\n";
    };
    if (limit == Limit::FullFolder) {
      // A small file system mounted on the level folder and filled, in a mount namespace of
      // the child's own.
      const std::string vale = dir.path() + "/data/vale";
      std::filesystem::create_directories(vale);
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", vale.c_str(), "tmpfs", 0, "size=64k") != 0)
        return "unavailable";
      dir.writeFile(DEMO, "the stored demo");
      std::FILE* filler = std::fopen("data/vale/filler", "wb");
      if (!filler) return "no filler";
      const std::string block(4096, 'x');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
    } else {
      dir.writeFile(DEMO, "the stored demo");
    }
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (limit == Limit::SizeInHeader) {
      const rlimit inHeader{30, 30};  // the journal's line fits, the header's seventh word does not
      setrlimit(RLIMIT_FSIZE, &inHeader);
    }
    keepLogInMemory(true);
    const std::uint64_t assertionsBefore = assertionFailureCount();
    CDemoFile& demo = getDemoFile();
    const bool opened = demo.openForRecording(false);
    expect(opened == (limit == Limit::SizeAfterTwoSteps), opened ? "the recording opened" : "it did not open");
    if (opened) {
      TInputFrame frame{};
      frame.present[0] = 1;
      for (int step = 0; step < 3 && demo.isRecording(); ++step) {
        if (step == 2) {
          struct stat st {};
          stat(temporary_.c_str(), &st);
          const rlimit inStep{static_cast<rlim_t>(st.st_size) + 10, static_cast<rlim_t>(st.st_size) + 10};
          setrlimit(RLIMIT_FSIZE, &inStep);
        }
        demo.writeFrame(frame);
        // As the game logic does: a step that cannot be written ends the recording.
        const bool written = demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr);
        expect(written == (step < 2), "step " + std::to_string(step) + (written ? " was written" : " was not"));
        if (!written) demo.close();
      }
      expect(!demo.isRecording(), "still recording");
    }
    setrlimit(RLIMIT_FSIZE, &unlimited);
    const std::string said = memoryLogContents();
    keepLogInMemory(false);
    const char* why =
        limit == Limit::SizeInHeader        ? " is not recorded: its header cannot be written: the file is too large"
        : limit == Limit::SizeAfterTwoSteps ? " stops recording after 2 steps: a step cannot be written: the file is too large"
                                            : " is not recorded: ";
    expect(said.find(std::string("the demo ") + DEMO + why) != std::string::npos, "said: " + said);
    if (limit == Limit::FullFolder) expect(said.find("the disk is full") != std::string::npos, "said: " + said);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = said.find("demo007_HI.dmo", at)) != std::string::npos; ++at) ++lines;
    expect(lines == 1, std::to_string(lines) + " lines name the demo: " + said);
    expect(assertionFailureCount() == assertionsBefore && said.find("Assert") == std::string::npos,
           "assertions: " + said);
    if (limit == Limit::SizeAfterTwoSteps)
      expect(stepsOf(dir.readFile(DEMO)) == 2, "the demo does not hold the two steps");
    else
      expect(dir.readFile(DEMO) == "the stored demo", "the stored demo changed");
    expect(!dir.exists(temporary_), "the temporary is left");
    expect(!dir.exists(JOURNAL), "the journal is left");
    return problems;
  }

  // recordWithFailingWrites in a child, whose file size limit and mounts end with it.
  std::string inChild(Limit limit) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
      close(pipeEnds[0]);
      const std::string problems = recordWithFailingWrites(limit);
      const ssize_t put = write(pipeEnds[1], problems.data(), problems.size());
      _exit(put == static_cast<ssize_t>(problems.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string problems;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      problems.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      problems += "the child ended with status " + std::to_string(status);
    return problems;
  }
};

TEST_F(DemoWriteFailureTest, IsSaidInOneLineAndLeavesTheStoredDemoOrTheStepsBefore) {
  EXPECT_EQ(inChild(Limit::SizeInHeader), "");
  EXPECT_EQ(inChild(Limit::SizeAfterTwoSteps), "");
  // Where a mount namespace can be made (root, or a user namespace): a level folder really full.
  const std::string full = inChild(Limit::FullFolder);
  if (full == "unavailable")
    std::printf("a full level folder: no mount namespace here, checked through the size limit only\n");
  else
    EXPECT_EQ(full, "");
}

// The whole steps of a recording's bytes: each step as a recording writes it, the weapons
// record after the header, and nothing past the first byte that is not a step's.
TEST(DemoWholeSteps, CountsTheHeaderAndWholeStepsOnly) {
  std::string header(HEADER, '\0');
  header[0] = '\xDA', header[1] = '\xCE', header[2] = '\x9D', header[3] = '\x10';
  const std::string frame = std::string("\xFD", 1) + std::string(sizeof(TInputFrame), '\0');
  const std::string end = "\xFE";
  std::uint8_t keys[1 + CDemoFile::KEYBOARD_MOUSE_SIZE] = {CDemoFile::OP_KEYBOARD_MOUSE};
  packKeyboardMouse(TMouseInput{}, keys + 1);
  const std::string keyboardMouse(reinterpret_cast<const char*>(keys), sizeof keys);
  CBlock mech("MechWeapons");
  mech.addString("MechWeapon2", "data\\weapons\\player_swarm.txt");
  const auto packed = packDemoWeapons(nullptr, &mech);
  const std::string weapons(packed.begin(), packed.end());
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t whole;
    std::uint32_t steps;
    bool ended;
  } cases[] = {
      {"not a demo", "not a demo at all, but long enough to hold a header of one", 0, 0, false},
      {"the header alone", header, HEADER, 0, false},
      {"two steps, the second without a frame", header + frame + end + end, HEADER + frame.size() + 2, 2, false},
      {"a step cut in its frame", header + frame + end + frame.substr(0, 100), HEADER + frame.size() + 1, 1, false},
      {"a step without its end", header + frame + keyboardMouse, HEADER, 0, false},
      {"the keyboard and mouse in a step", header + frame + keyboardMouse + end,
       HEADER + frame.size() + keyboardMouse.size() + 1, 1, false},
      {"an unknown record in a step", header + frame + "\x07" + end, HEADER, 0, false},
      {"the weapons before the steps", header + weapons + frame + end, HEADER + weapons.size() + frame.size() + 1, 1,
       false},
      {"weapons cut short", header + weapons.substr(0, weapons.size() - 1), HEADER, 0, false},
      {"ended", header + frame + end + "\xFF", HEADER + frame.size() + 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TWholeDemo found = wholeDemoSteps(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(found.bytes, c.whole);
    EXPECT_EQ(found.steps, c.steps);
    EXPECT_EQ(found.ended, c.ended);
  }
}

}  // namespace
