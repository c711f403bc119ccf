#pragma once
// A whole file as bytes, in one read: empty when it cannot be opened. (Copying through a
// stream iterator costs a call per byte, which a screenshot of several megabytes turns into
// a visible part of a test's time under the sanitizers.)
#include <string>
#include <vector>

namespace testing_support {

std::string fileContents(const std::string& path);
std::vector<unsigned char> fileBytes(const std::string& path);

}  // namespace testing_support
