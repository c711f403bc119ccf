#include "D3DCore8/BufferConfig.h"

#include "D3DCore8/FVFFormat.h"
#include "DXSetup8/TextLines.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <string>
#include <vector>

bool fvfComponentBits(const char* component, std::uint32_t* bits) {
  static const struct {
    const char* name;
    std::uint32_t bits;
  } kComponents[] = {
      {"xyz", 0x002},    {"xyzrhw", 0x004}, {"xyzb1", 0x006}, {"xyzb2", 0x008}, {"xyzb3", 0x00A},
      {"xyzb4", 0x00C},  {"xyzb5", 0x00E},  {"normal", 0x010}, {"diffuse", 0x040}, {"specular", 0x080},
      {"tex0", 0x000},   {"tex1", 0x100},   {"tex2", 0x200},  {"tex3", 0x300},  {"tex4", 0x400},
      {"tex5", 0x500},   {"tex6", 0x600},   {"tex7", 0x700},  {"tex8", 0x800},
  };
  for (const auto& c : kComponents) {
    if (crt::stricmp(c.name, component) == 0) {
      *bits = c.bits;
      return true;
    }
  }
  return false;
}

namespace {

// The largest dynamic buffer the file may ask for. The defaults need well under 1 MB; a
// size beyond this is a typing slip or hostile, and would take gigabytes at start-up.
constexpr std::uint64_t MAX_DYNAMIC_BUFFER_BYTES = 64u << 20;

// Whether count vertices of the format make a buffer no larger than the cap.
bool vertexBytesFit(std::uint32_t fvf, std::int32_t count) {
  FVFFormat format;
  format.D3DFlags = fvf;
  format.Analyse();
  return static_cast<std::uint64_t>(count) * format.Size <= MAX_DYNAMIC_BUFFER_BYTES;
}

}  // namespace

void BufferConfig::ReadBufferConfig(const char* FileName) {
  DynamicIB8Size = DEFAULT_DYNAMIC_IB_SIZE;
  for (DynamicVBSize& entry : DynamicVB8Size) entry = DynamicVBSize{};
  int NextVB = 0;
  bool inPC = false;

  std::vector<std::string> lines;
  if (!readTextLines(FileName, lines)) return;
  for (const std::string& line : lines) {
    const std::vector<std::string> tokens = splitTokens(line);
    if (tokens.empty() || tokens[0][0] == ';' || tokens[0].compare(0, 2, "//") == 0) continue;
    const char* keyword = tokens[0].c_str();
    if (crt::stricmp(keyword, "[PC]") == 0) {
      inPC = true;
      continue;
    }
    if (crt::stricmp(keyword, "[XBOX]") == 0) {
      inPC = false;
      continue;
    }
    if (!inPC) continue;

    if (crt::stricmp(keyword, "IB") == 0) {
      const std::int32_t size = crt::atoi(tokens.size() > 1 ? tokens[1].c_str() : "");
      const bool fits = static_cast<std::uint64_t>(size) * sizeof(std::uint16_t) <= MAX_DYNAMIC_BUFFER_BYTES;
      if (size <= 0 || !fits)
        assertFailedMsg(concatStrings("Invalid DynamicIB size in <", FileName, ">"), "DynamicIB8Size > 0", __FILE__,
                        __LINE__);
      // A negative count would become about 4 billion indices, a huge one gigabytes: both
      // are refused, the size in use stays.
      if (size >= 0 && fits) DynamicIB8Size = size;
    } else if (crt::stricmp(keyword, "VB") == 0) {
      ASSERTMSG(NextVB < MAXDYNAMICVERTEXBUFFERS,
                concatStrings("Too many VBs in <", FileName, "> increase MAXDYNAMICVERTEXBUFFERS"));
      // The table holds 16 entries: a further statement is refused after its report.
      if (NextVB >= MAXDYNAMICVERTEXBUFFERS) continue;
      const std::string format = tokens.size() > 1 ? tokens[1] : std::string();
      const std::string sizeReport = concatStrings("Invalid DynamicVB <", format.c_str(), "> size in <", FileName, ">");
      const std::int32_t size = crt::atoi(tokens.size() > 2 ? tokens[2].c_str() : "");
      if (size <= 0) assertFailedMsg(sizeReport.c_str(), "DynamicVB8Size[NextVB].Size > 0", __FILE__, __LINE__);
      std::uint32_t D3DFormat = 0;
      for (const std::string& component : splitTokens(format, "| ")) {
        std::uint32_t bits = 0;
        const bool OK = fvfComponentBits(component.c_str(), &bits);
        ASSERTMSG(OK, concatStrings("Illegal FVF component <", component.c_str(), "> in <", format.c_str(), "> in <",
                                    FileName));
        D3DFormat |= bits;
      }
      ASSERTMSG(D3DFormat != 0, concatStrings("Illegal FVF <", "> in <", format.c_str(), "> in <", FileName));
      // A negative count, or one of more bytes than the cap, is refused: the format
      // keeps the default size.
      if (size < 0) continue;
      if (!vertexBytesFit(D3DFormat, size)) {
        assertFailedMsg(sizeReport.c_str(), "DynamicVB8Size[NextVB].Size > 0", __FILE__, __LINE__);
        continue;
      }
      DynamicVB8Size[NextVB].Size = size;
      DynamicVB8Size[NextVB].FVF = D3DFormat;
      ++NextVB;
    }
  }
}

std::int32_t BufferConfig::VertexCountFor(std::uint32_t FVF) const {
  for (const DynamicVBSize& entry : DynamicVB8Size)
    if (entry.FVF == FVF && entry.FVF != 0) return entry.Size;
  return DEFAULT_DYNAMIC_VB_SIZE;
}
