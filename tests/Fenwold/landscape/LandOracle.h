#pragma once
// Runs the Python references in land_oracle.py (numpy), when the build found them.
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace landtest {

inline bool haveOracle() {
#ifdef QUARNEL_LAND_ORACLE
  return true;
#else
  return false;
#endif
}

// Runs a shell command; its exit code (-1 when it did not run or exit) and stdout.
inline int runCommand(const std::string& command, std::string* out) {
  out->clear();
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, p)) *out += buffer;
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs "<python> <script> <arguments>"; the exit code and stdout.
inline int runOracleScript(const std::string& script, const std::string& arguments, std::string* out) {
#ifdef QUARNEL_LAND_PYTHON
  return runCommand(std::string(QUARNEL_LAND_PYTHON) + " " + script + " " + arguments + " 2>&1", out);
#else
  (void)script;
  (void)arguments;
  out->clear();
  return -1;
#endif
}

// Runs "land_oracle.py <arguments>" with stdin from a file (or none); the exit code and stdout.
inline int runOracle(const std::string& arguments, const std::string& stdinFile, std::string* out) {
#ifdef QUARNEL_LAND_ORACLE
  std::string command = std::string(QUARNEL_LAND_PYTHON) + " " + QUARNEL_LAND_ORACLE + " " + arguments;
  if (!stdinFile.empty()) command += " < " + stdinFile;
  return runCommand(command, out);
#else
  (void)arguments;
  (void)stdinFile;
  out->clear();
  return -1;
#endif
}

}  // namespace landtest
