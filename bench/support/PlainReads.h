#pragma once
// The anchor of the load benchmarks: files read bare through stdio in 64 KB blocks.
#include <cstddef>
#include <string>
#include <vector>

namespace bench_support {

// The bytes of every file, read in order; a file that cannot be opened stops the run.
std::size_t readFilesPlain(const std::vector<std::string>& paths);

}  // namespace bench_support
