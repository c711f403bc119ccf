/*
 * Makes a uniquely named folder under the system's temporary one, moves the process into it, and
 * on destruction moves back and deletes it. The working directory belongs to the whole process, so
 * nested objects must end in reverse order of creation.
 */
#include "support/ScratchDir.h"

#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

ScratchDir::ScratchDir() {
  previous_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "quarnel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  char* made = ::mkdtemp(pattern.data());
  if (!made) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Leaves the folder before deleting it; the error code keeps the destructor from throwing.
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void ScratchDir::writeFile(const std::string& relative, const std::string& contents) const {
  fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << contents;
}

std::string ScratchDir::readFile(const std::string& relative) const {
  return fileContents((fs::path(path_) / relative).string());
}

bool ScratchDir::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

}  // namespace testing_support
