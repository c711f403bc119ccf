#pragma once
// Animation data the program cannot go on from (a MODEL_ANIM file that is no animation, a
// malformed tween list, one id listed twice, a morph set the processor cannot blend): the
// reason is reported and the process stops through fatalStop (non-zero exit). A fuzz harness
// installs a handler that throws; nothing half-made is left behind at those points.
namespace anim {

using StopHandler = void (*)(const char* reason);

// Reports reason, prefixed with the file being read when a FileScope is open ("<file>: ...").
[[noreturn]] void animStop(const char* reason);
// Null restores the stopping behaviour. A handler must not return.
void setStopHandler(StopHandler handler);

// The animation file being read while it is alive, named by a stop so that the player
// knows which file to mend. Scopes nest; the innermost one is named.
class FileScope {
 public:
  explicit FileScope(const char* file);
  ~FileScope();
  FileScope(const FileScope&) = delete;
  FileScope& operator=(const FileScope&) = delete;

 private:
  const char* d_outer;
};

}  // namespace anim
