#pragma once
// The one place where game paths become host paths.
//
// The game names files as on Windows: "data\Levels\Init.ini", any letter case,
// backslashes. On Linux we turn every backslash into '/', then resolve each
// component that exists on disk without regard to case. Components that do not
// exist keep the spelling the caller gave, so a created file or folder gets the
// name as written.
#include <string>
#include <string_view>

namespace platform {

std::string hostPath(std::string_view gamePath);

}  // namespace platform
