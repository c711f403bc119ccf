// STAND-IN: see FrontEndSettingsStandIn.h.
#include "Fenwold/FrontEndSettingsStandIn.h"

#include "global/ProjectDataStandIn.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include "utility/Strings.h"

#include <cstdio>
#include <cstring>

namespace {
FELinkSettings g_settings;

// The first whitespace-separated token of a line into token; false for a line without one
// or a comment line (";" or "//").
bool firstToken(const char* line, char* token, std::size_t capacity) {
  while (*line == ' ' || *line == '\t') ++line;
  std::size_t n = 0;
  while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' && line[n] != '\n') ++n;
  if (n == 0) return false;
  if (line[0] == ';' || (line[0] == '/' && n > 1 && line[1] == '/')) return false;
  if (n >= capacity) n = capacity - 1;
  std::memcpy(token, line, n);
  token[n] = 0;
  return true;
}
}  // namespace

FELinkSettings& feLinkSettings() { return g_settings; }

void resetFELinkSettings() { g_settings = FELinkSettings{}; }

void readAutoPackList() {
  FELinkSettings& link = g_settings;
  if (!link.autoPack || link.autoPackListRead) return;
  CBaseFile::SetPackFileMode(true);
  CBaseFile file;
  bool foundLevel = false;
  if (file.Open("data\\autopack.txt", FILE_READ)) {
    char line[512];
    char token[64];
    bool passesRead = false;
    std::uint8_t startingPass = 0;
    while (file.ReadLine(line, sizeof line)) {
      if (!firstToken(line, token, sizeof token)) continue;
      const int value = crt::atoi(token);
      if (!passesRead) {
        passesRead = true;
        const bool validPasses = value >= 1 && value <= 3;
        ASSERTMSG(validPasses, "AutoPack.txt\nNumber of passes can only be 1,2 or 3");
        link.autoPackPasses = value;
        // An invalid count gives no pass to run, so the listed missions stay untouched.
        startingPass = validPasses ? static_cast<std::uint8_t>(4 - value) : 0;
        continue;
      }
      const bool inRange = value >= 0 && value < static_cast<int>(FELinkSettings::MAXMISSIONSPACK);
      ASSERTMSG(inRange, "Value1 >= 0 && Value1 < MAXMISSIONSPACK");
      if (!inRange) continue;
      link.autoPackSteps[value] = startingPass;
      foundLevel = true;
    }
    file.Close();
  } else {
    ASSERTMSG(false, "Failed to open data\\autopack.txt");
  }
  link.autoPackListRead = true;
  link.currentAutoPackStep = 0;
  CBaseFile::SetPackFileMode(false);
  ASSERTMSG(foundLevel, "You must specify at least 1 level in autopack.txt");
}

void readLevelExtras() {
  FELinkSettings& link = g_settings;
  char name[300];
  std::snprintf(name, sizeof name, "%sextras\\setup.txt", getProjData()->getCurrentLevelPath());
  CBaseFile file;
  if (!file.Open(name, FILE_READ)) {
    ASSERTMSG(false, concatStrings("Failed to open ", name));
  } else {
    char line[512];
    char token[64];
    int index = 0;
    while (file.ReadLine(line, sizeof line)) {
      if (!firstToken(line, token, sizeof token)) continue;
      if (index >= 6) {
        ASSERTMSG(false, "Index < 6");
        continue;
      }
      const int value = crt::atoi(token);
      if (index == 0) link.levelLensFlare = value != 0;
      else if (index == 1) link.levelSunGlare = value != 0;
      else if (index == 2) link.levelCloudShadows = value != 0;
      else link.glareValues[index - 3] = static_cast<float>(value);
      ++index;
    }
    ASSERTMSG(index == 6, "Index == 6");
    file.Close();
  }
  if (!link.cloudShadowsSetting) link.levelCloudShadows = false;
  if (!link.lensFlareSetting) link.levelLensFlare = false;
  if (!link.sunGlareSetting) link.levelSunGlare = false;
}
