/*
 * Runs the Win32 file, time, thread and message-box calls against the real disk, clock and stderr,
 * and compares results and last-error codes with those expected on Windows. The file tests work on
 * relative names in a scratch folder that is the working folder, through two small openers for
 * reading and writing. Last-error codes are read straight after the call under test, before
 * another call can replace them.
 */
#include "platform/win32/Win32Kernel.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace win32_kernel_test {

using testing_support::ScratchDir;

namespace {
HANDLE openRead(const char* name) {
  return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
HANDLE createWrite(const char* name, DWORD disposition = CREATE_ALWAYS) {
  return CreateFileA(name, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

TEST(Win32Files, WriteSeekReadRoundTrip) {
  ScratchDir dir;
  HANDLE h = createWrite("out.bin");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  CloseHandle(h);

  h = openRead("OUT.BIN");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // Offset 6 of the 11 bytes leaves 5, so the next read succeeds with fewer than the 16 asked for.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(h, buffer, 16, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "world");
  EXPECT_TRUE(ReadFile(h, buffer, 16, &n, nullptr));  // at end: success with 0 bytes
  EXPECT_EQ(n, 0u);
  // 11 - 5 = 6. A target before the start of the file, as in the next call, is refused instead of
  // being clamped to 0.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  CloseHandle(h);
}

TEST(Win32Files, ErrorsForMissingFilesAndFolders) {
  ScratchDir dir;
  EXPECT_EQ(openRead("missing.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing folder on the way gives a different code from a missing file in a folder that
  // exists, so callers can tell the two apart.
  EXPECT_EQ(openRead("nofolder\\missing.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("missing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DeleteFileA("missing.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The size and last-write time without an open are those an open handle gives.
TEST(Win32Files, AttributesWithoutOpeningMatchTheOpenFile) {
  ScratchDir dir;
  dir.writeFile("sized.txt", "twelve bytes");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA("SIZED.TXT", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.nFileSizeLow, 12u);
  HANDLE h = openRead("sized.txt");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&written, &data.ftLastWriteTime), 0);
  EXPECT_FALSE(GetFileAttributesExA("missing.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Win32Files, DispositionsBehaveAsOnWindows) {
  ScratchDir dir;
  dir.writeFile("a.txt", "abc");
  EXPECT_EQ(createWrite("a.txt", CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // OPEN_ALWAYS succeeds on an existing file and still sets a last error, so that code alone is no
  // sign of failure. The size of 3 shows the contents were kept; CREATE_ALWAYS below empties the
  // file.
  HANDLE h = createWrite("A.TXT", OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  CloseHandle(h);
  h = createWrite("a.txt", CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
  EXPECT_EQ(openRead("."), INVALID_HANDLE_VALUE);  // folders are not files
}

TEST(Win32Files, FoldersMovesAndAttributes) {
  ScratchDir dir;
  EXPECT_TRUE(CreateDirectoryA("Saves", nullptr));
  // The disk could hold both Saves and saves, but names differing only in case have to collide
  // here as they do on Windows.
  EXPECT_FALSE(CreateDirectoryA("saves", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("x\\y", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("SAVES"), FILE_ATTRIBUTE_DIRECTORY);

  dir.writeFile("one.txt", "1");
  dir.writeFile("two.txt", "2");
  EXPECT_FALSE(MoveFileA("one.txt", "two.txt"));  // target exists
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The existing folder is found whatever its case, while the new file name three.txt is created
  // as spelled.
  EXPECT_TRUE(MoveFileA("ONE.txt", "saves\\three.txt"));
  EXPECT_EQ(dir.readFile("Saves/three.txt"), "1");
  EXPECT_TRUE(DeleteFileA("Saves\\Three.TXT"));
  EXPECT_FALSE(dir.exists("Saves/three.txt"));
}

TEST(Win32Files, FileTimesRoundTripExactly) {
  ScratchDir dir;
  dir.writeFile("t.bin", "x");
  HANDLE h = CreateFileA("t.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2004-03-01 12:34:56.7891234 UTC in 100 ns ticks, with a non-zero last digit.
  const std::uint64_t ticks = 127229744967891234ull;
  // A FILETIME holds the tick count as two 32-bit halves; the cast keeps the low one. The last
  // digit, 4, stands for 400 ns, so storing only whole microseconds would fail the exact
  // comparison.
  FILETIME set{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
  CloseHandle(h);
  h = openRead("t.bin");
  FILETIME got{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&set, &got), 0);
}

TEST(Win32Time, MonotonicMillisecondsAndUtcDate) {
  DWORD t0 = timeGetTime();
  Sleep(20);
  // The unsigned difference stays right if the counter wraps between the readings; 19 instead of
  // 20 allows for rounding to whole milliseconds.
  DWORD elapsed = timeGetTime() - t0;
  EXPECT_GE(elapsed, 19u);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
}

TEST(Win32Time, CalendarTimesConvertThroughFileTimes) {
  // 1 January 1601 is tick 0; 1 January 1970 is 11644473600 seconds later; a leap day.
  struct Case {
    SYSTEMTIME time;
    std::uint64_t ticks;
  };
  // The third field is the day of the week, with Sunday as 0, and the fourth the day of the month.
  // For 1970 the ticks are 11644473600 s times 10000000 ticks per second.
  const Case cases[] = {{{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
                        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
                        {{2000, 2, 2, 29, 23, 59, 58, 999}, 125963423989990000ull}};
  for (const Case& c : cases) {
    FILETIME file{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &file)) << c.time.wYear;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ((static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime, c.ticks) << c.time.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
  }
  FILETIME file{};
  // One broken rule each: no 29 February in 2001, no month 13, nothing before 1601, and no hour
  // 24.
  for (const SYSTEMTIME& bad : {SYSTEMTIME{2001, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2001, 13, 0, 1, 0, 0, 0, 0},
                                SYSTEMTIME{1600, 1, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2001, 1, 0, 1, 24, 0, 0, 0}})
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &file)) << bad.wMonth << "/" << bad.wDay;
}

TEST(Win32Time, LocalFileTimesFollowTheTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied, because the text getenv returns may change once setenv runs.
  const std::string saved = old ? old : "";
  const SYSTEMTIME utc{2002, 11, 0, 3, 1, 30, 0, 0};
  struct Case {
    const char* zone;
    WORD day, hour, minute;
  };
  // In TZ a plus sign means west of Greenwich: ABC+10 takes 01:30 on the 3rd back to 15:30 on the
  // 2nd, and DEF-5:30 moves it on to 07:00.
  for (const Case& c : {Case{"UTC0", 3, 1, 30}, Case{"ABC+10", 2, 15, 30}, Case{"DEF-5:30", 3, 7, 0}}) {
    setenv("TZ", c.zone, 1);
    FILETIME file{}, local{};
    SYSTEMTIME out{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &file));
    ASSERT_TRUE(FileTimeToLocalFileTime(&file, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &out));
    EXPECT_EQ(out.wDay, c.day) << c.zone;
    EXPECT_EQ(out.wHour, c.hour) << c.zone;
    EXPECT_EQ(out.wMinute, c.minute) << c.zone;
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  // Makes the C library take up the restored zone at once.
  tzset();
}

TEST(Win32Threads, CriticalSectionIsRecursiveAndExcludes) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // recursive on the same thread
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);

  // A plain long, so without mutual exclusion some of the 2 x 100000 increments would probably be
  // lost and the total fall short.
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 100000; ++i) {
      EnterCriticalSection(&cs);
      ++counter;
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 200000);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)));
}

}  // namespace win32_kernel_test

namespace win32_kernel_test {

// A message box's text (a model file name quoted from damaged data) reaches the terminal with
// its control and high bytes written out: none of them clears or recolours the terminal.
TEST(Win32MessageBox, ControlAndHighBytesReachTheTerminalEscaped) {
  // The path's own backslash is printed as it is, so an escape after it shows as two in a row;
  // newline and tab pass through too. A null caption drops the prefix and its colon.
  const struct {
    const char* caption;
    std::string text;
    const char* shown;
  } cases[] = {
      {"Model import error", "File not found: models\\\x1b[2Jtank\x07.mdl", "Model import error: File not found: models\\\\x1B[2Jtank\\x07.mdl"},
      {"Model import error", "File not found: \xff\xfe", "Model import error: File not found: \\xFF\\xFE"},
      {nullptr, "line one\nline two\ttabbed", "line one\nline two\ttabbed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, c.text.c_str(), c.caption, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.shown) + "\n");
  }
}

}  // namespace win32_kernel_test
