#pragma once
// A named pipe in a file's place, with a watchdog for code that would block on it: when the
// watchdog is not stopped within its time, it opens the pipe itself (both ends, which never
// blocks) and closes it again, every tenth of a second from then on, so that a reader held
// at the open or at a read gets an empty file and the test can go on to fail instead of
// hanging. fired() tells whether it had to.
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class PipeWatchdog {
 public:
  explicit PipeWatchdog(const std::string& path, std::chrono::seconds patience = std::chrono::seconds(10))
      : path_(path) {
    made_ = ::mkfifo(path.c_str(), 0644) == 0;
    thread_ = std::thread([this, patience] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_for(lock, patience, [this] { return stopped_; })) return;
      fired_ = true;
      // Every blocked open after the first one needs its own release.
      do {
        const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      } while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; }));
    });
  }
  ~PipeWatchdog() { stop(); }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // Whether the pipe could be made.
  bool made() const { return made_; }
  // Ends the watch; true when nothing blocked long enough for the watchdog to step in.
  bool stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return !fired_;
  }

 private:
  std::string path_;
  bool made_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace testing_support
