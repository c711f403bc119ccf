#pragma once
// Files of the sample world copied from the game folder into a benchmark's scratch folder,
// for benchmarks whose subject loads them (the effect manager's cull sphere, the bullet
// model): a benchmark that reports "File not found" measures a different path.
#include <initializer_list>

namespace bench_support {

// Copies each path (relative to the game folder, '/' separated) to the same path under the
// working folder, making its folders. Aborts naming the file when one cannot be copied.
void copyGameFiles(std::initializer_list<const char*> paths);

// The effect manager's cull-sphere model (data/sphere.rsm, its material and texture), which
// every effect manager loads when it is made.
void copyEffectSphere();

}  // namespace bench_support
