// Prints every keyword map as "map keyword value" lines, for the constant check against
// an independent header. Run in a folder that holds data\renderdefault.txt.
#include "MatCore8/MatCore.h"

#include <cstdio>

int main() {
  MatCore.BuildKeywordMaps();
  for (std::uint32_t m = 1; m < MAXMAPS; ++m)
    for (std::int32_t i = 0; i < MatCore.Map[m].Mappings; ++i)
      std::printf("%u %s %u\n", m, MatCore.Map[m].Mapping[i].Name, MatCore.Map[m].Mapping[i].Value);
  resetMatCore();
  return 0;
}
