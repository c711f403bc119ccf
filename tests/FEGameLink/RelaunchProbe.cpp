// A program that ends the way the game does: "request" raises the relaunch request, any
// other argument leaves it down, then RelaunchIfRequested runs as the program's last act.
// Started without arguments (as the relaunch starts it) it leaves "relaunched.txt" in the
// current folder with its command-line length, so a test can see the new process ran, where,
// and with what.
#include "FEGameLink/Relaunch.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 1) {
    std::FILE* marker = std::fopen("relaunched.txt.tmp", "w");
    if (!marker) return 1;
    std::fprintf(marker, "argc %d\n", argc);
    std::fclose(marker);
    return std::rename("relaunched.txt.tmp", "relaunched.txt") == 0 ? 0 : 1;
  }
  RelaunchRequested = std::strcmp(argv[1], "request") == 0;
  RelaunchIfRequested();
  return 0;
}
