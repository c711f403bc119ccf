#pragma once
// A fresh temporary folder that becomes the working directory for one test,
// so tests that write "quarnel.log" or "data\..." never see each other's files.
#include <string>

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (relative to the scratch folder), creating its folders.
  void writeFile(const std::string& relative, const std::string& contents) const;
  // Whole contents of a file, or an empty string when it cannot be read.
  std::string readFile(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace testing_support
