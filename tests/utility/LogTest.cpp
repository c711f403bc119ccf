/*
 * Checks the size-capped log quarnel.log, the assertion reports that end up in it, and the debug
 * file controlled by a mask. The tests set up a ScratchDir, write through the logging calls, then
 * read the file back and compare sizes and bytes against LOG_MAX_SIZE and LOG_ENTRY_SIZE. Logs
 * that cannot be written are tried in a forked child, whose stderr returns over a pipe. The debug
 * mask, the in-memory mode and QUARNEL_TRACE are process-wide, so the tests that change them put
 * them back before ending.
 */
#include "utility/Assert.h"
#include "utility/Log.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace log_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

TEST(Log, EntryHasHeaderTextAndCrLf) {
  ScratchDir dir;
  writeLogEntry("first line\nsecond line");
  std::string log = dir.readFile("quarnel.log");
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test.
  ASSERT_EQ(log.rfind("Time: ", 0), 0u);
  EXPECT_NE(log.find("\r\nfirst line\r\nsecond line\r\n"), std::string::npos);
  EXPECT_EQ(log.find("\n\n"), std::string::npos);
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') {
      // The index i - 1 cannot wrap: the log was just shown to start with "Time: ", so no newline
      // sits at index 0.
      EXPECT_EQ(log[i - 1], '\r') << "bare LF at " << i;
    }
  }
}

TEST(Log, StaysWithinTheLimitAndEndsWithTheNewestEntry) {
  ScratchDir dir;
  for (int i = 0; i < 400; ++i) writeLogEntry(("entry number " + std::to_string(i)).c_str());
  std::string log = dir.readFile("quarnel.log");
  // Equality, not just an upper bound: trimming keeps exactly the last LOG_MAX_SIZE bytes, even if
  // that cuts the oldest entry in half.
  EXPECT_EQ(log.size(), LOG_MAX_SIZE);
  const std::string newest = "entry number 399\r\n";
  EXPECT_EQ(log.substr(log.size() - newest.size()), newest);
  EXPECT_FALSE(dir.exists("temp.tmp"));
}

TEST(Log, EveryWriteLeavesTheLastBytesOfTheOldLogAndTheEntry) {
  // Starts over the limit, as a traced run leaves the log, and writes entries of many
  // lengths: after each one the file is exactly the limit's worth of old log plus entry.
  ScratchDir dir;
  // Serves as a model of the file: each round adds the new entry and drops bytes from the front,
  // and the real log must match it.
  std::string expected;
  for (int i = 0; expected.size() < LOG_MAX_SIZE + 5000; ++i) expected += "old line " + std::to_string(i) + "\r\n";
  dir.writeFile("quarnel.log", expected);
  for (int i = 0; i < 60; ++i) {
    // 37 and 400 share no factor, so the 60 lengths all differ: 0, 37, 74 and so on, wrapping at i
    // = 11 to 407 % 400 = 7. The first text therefore begins with its newline.
    const std::string text = std::string(static_cast<std::size_t>(i * 37 % 400), 'a' + i % 26) + "\nline two";
    writeLogEntry(text.c_str());
    const std::string log = dir.readFile("quarnel.log");
    // The header holds a time the test cannot predict, so the entry is taken from the log itself.
    // Searching backwards finds the newest header, and the text, a run of one letter, cannot
    // imitate it.
    const std::size_t entry = log.rfind("Time: ");
    ASSERT_NE(entry, std::string::npos);
    const std::string end = "\r\nline two\r\n";
    ASSERT_EQ(log.substr(log.size() - end.size()), end);
    expected += log.substr(entry);
    // The min keeps the unsigned subtraction from wrapping: a model 50 bytes over the limit loses
    // 50 bytes, one below the limit loses none.
    expected.erase(0, expected.size() - std::min<std::size_t>(expected.size(), LOG_MAX_SIZE));
    ASSERT_EQ(log, expected) << "after entry " << i;
  }
  // Nothing is left beside it.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"quarnel.log"});
}

TEST(Log, SmallLogIsNotTrimmed) {
  ScratchDir dir;
  writeLogEntry("short");
  std::string before = dir.readFile("quarnel.log");
  trimLogFile("quarnel.log", LOG_MAX_SIZE);
  EXPECT_EQ(dir.readFile("quarnel.log"), before);
}

TEST(Log, OverlongTextIsCutNotOverrun) {
  ScratchDir dir;
  std::string huge(5000, 'q');
  writeLogEntry(huge.c_str());
  std::string log = dir.readFile("quarnel.log");
  // 512-byte entry: header + text + "\n" + terminator; each \n becomes CR LF on disk.
  EXPECT_LT(log.size(), LOG_ENTRY_SIZE + 4);
  // The closing line break survives the cut, so the next entry still starts on its own line.
  EXPECT_EQ(log.substr(log.size() - 3), "q\r\n");
}

TEST(Assertions, LogTheirTextAndContinue) {
  ScratchDir dir;
  AssertCapture capture;
  int value = 3;
  ASSERT(value == 4);
  ASSERTMSG(value < 0, "value must be negative");
  ASSERT(value == 3);  // holds: nothing logged
  // Two failures are counted and the holding assertion adds none; reaching this line also shows
  // that a failed assertion does not stop the program.
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_TRUE(capture.sawExpression("value == 4"));
  EXPECT_TRUE(capture.sawMessage("value must be negative"));
  std::string log = dir.readFile("quarnel.log");
  EXPECT_NE(log.find("Assertion Failed:\r\nExpression: value == 4\r\nFile: "), std::string::npos);
  // A message goes ahead of the "Assertion Failed:" heading, not after the expression.
  EXPECT_NE(log.find("value must be negative\r\nAssertion Failed:\r\nExpression: value < 0\r\n"), std::string::npos);
}

TEST(Assertions, HugeMessageIsCut) {
  ScratchDir dir;
  AssertCapture capture;
  std::string huge(3000, 'm');
  assertFailedMsg(huge.c_str(), "x", "file.cpp", 1);
  EXPECT_EQ(capture.count(), 1u);
  // The slack of 16 leaves room for the CR that each line break gains on disk.
  EXPECT_LE(dir.readFile("quarnel.log").size(), LOG_ENTRY_SIZE + 16);
}

TEST(DebugOutput, WritesOnlyWhenTheMaskMeets) {
  ScratchDir dir;
  setDebugFileName("debug.txt");
  // The mask is still 0 here, so even 0xFFFF shares no bit with it and the file is not created.
  debugPrintf(0xFFFF, "silent %d\n", 1);
  EXPECT_FALSE(dir.exists("debug.txt"));
  debugMask = 0x10;
  // 0x1 & 0x10 is 0, so this line is dropped; the next one shares bit 0x10 and is written.
  debugPrintf(0x1, "other area\n");
  debugPrintf(0x10, "game flow %d\n", 2);
  debugMask = 0;
  EXPECT_EQ(dir.readFile("debug.txt"), "game flow 2\n");
  setDebugFileName("debug.txt");  // deletes the file
  EXPECT_FALSE(dir.exists("debug.txt"));
}

namespace {

struct LogWrites {
  bool finished = false;  // false: the writes hung and were stopped
  std::string stderrText;
};

// Two entries written in a child process, so that a write that blocks cannot hang the test.
LogWrites writeTwoEntriesInAChild() {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    // Anything the child prints to stderr now goes into the pipe.
    dup2(out[1], STDERR_FILENO);
    // The child inherits a copy of the parent's memory, logging state included, so it starts over
    // before writing.
    resetLog();
    writeLogEntry("one");
    writeLogEntry("two");
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent, which
    // could repeat test output.
    _exit(0);
  }
  // While the parent held this write end open, the read loop below would never see the end of the
  // data.
  close(out[1]);
  LogWrites result;
  // Polls every 10 ms, up to 2000 times, which gives the child about 20 seconds.
  for (int waited = 0; waited < 20000; waited += 10) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      break;
    }
    usleep(10000);
  }
  if (!result.finished) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.stderrText.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  return result;
}

}  // namespace

TEST(Log, ALogThatCannotBeWrittenSaysOnceThatLoggingIsOff) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> prepare;
  };
  // Opening a named pipe for writing normally blocks until a reader appears; that is the hang the
  // child's time limit is there for.
  const Case cases[] = {
      {"a folder of that name", [](const ScratchDir& dir) { dir.writeFile("quarnel.log/inside", ""); }},
      {"a named pipe", [](const ScratchDir& dir) { mkfifo((dir.path() + "/quarnel.log").c_str(), 0644); }},
      {"a read-only file",
       [](const ScratchDir& dir) {
         dir.writeFile("quarnel.log", "");
         chmod((dir.path() + "/quarnel.log").c_str(), 0444);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (geteuid() == 0 && std::string(c.what) == "a read-only file") continue;  // root writes anyway
    ScratchDir dir;
    c.prepare(dir);
    LogWrites writes = writeTwoEntriesInAChild();
    EXPECT_TRUE(writes.finished);
    EXPECT_EQ(writes.stderrText.rfind("quarnel.log cannot be written (", 0), 0u) << writes.stderrText;
    EXPECT_NE(writes.stderrText.find("): logging is off\n"), std::string::npos) << writes.stderrText;
    // Two entries were tried but only one line may appear, so the second failure must stay silent.
    EXPECT_EQ(std::count(writes.stderrText.begin(), writes.stderrText.end(), '\n'), 1) << writes.stderrText;
  }
  // The counterpart: with a writable log the same two entries produce no message at all.
  ScratchDir dir;
  LogWrites writes = writeTwoEntriesInAChild();
  EXPECT_TRUE(writes.finished);
  EXPECT_EQ(writes.stderrText, "");
  EXPECT_NE(dir.readFile("quarnel.log").find("two\r\n"), std::string::npos);
}

TEST(Log, EntriesCanBeKeptInMemory) {
  ScratchDir dir;
  keepLogInMemory(true);
  for (int i = 0; i < 400; ++i) writeLogEntry(("entry number " + std::to_string(i)).c_str());
  // Must be copied before resetLog, after which the memory log is empty.
  const std::string kept = memoryLogContents();
  resetLog();
  EXPECT_FALSE(dir.exists("quarnel.log"));
  EXPECT_EQ(kept.size(), LOG_MAX_SIZE);
  const std::string newest = "entry number 399\r\n";
  EXPECT_EQ(kept.substr(kept.size() - newest.size()), newest);
  EXPECT_EQ(memoryLogContents(), "");
}

TEST(Log, TraceLinesJoinTheLogOnlyWhenAskedAndAreKeptWhole) {
  ScratchDir dir;
  // The variable may be set in the environment the tests were started from.
  unsetenv("QUARNEL_TRACE");
  trace("screen %s %d", "quiet", 0);
  EXPECT_FALSE(dir.exists("quarnel.log"));

  setenv("QUARNEL_TRACE", "1", 1);
  trace("screen %s %d", "first", 1);
  // A run being traced is read from its first line: many entries later it is still there.
  for (int i = 0; i < 400; ++i) writeLogEntry(("entry number " + std::to_string(i)).c_str());
  trace("move mode %d", 3);
  unsetenv("QUARNEL_TRACE");
  const std::string log = dir.readFile("quarnel.log");
  // Trimming is suspended while tracing, so the 400 entries push the file past its limit.
  EXPECT_GT(log.size(), LOG_MAX_SIZE);
  const std::size_t first = log.find("\r\ntrace: screen first 1\r\n");
  const std::size_t last = log.find("\r\ntrace: move mode 3\r\n");
  ASSERT_NE(first, std::string::npos) << log.substr(0, 200);
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(first, last);

  // Untraced again, the next entry trims the log back to its limit.
  writeLogEntry("after");
  EXPECT_EQ(dir.readFile("quarnel.log").size(), LOG_MAX_SIZE);
}

}  // namespace log_test
