#include "platform/d3d8gl/ProgramStore.h"
#include "platform/win32/RegularFile.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace d3d8gl {

namespace {

constexpr char kMagic[8] = {'Q', 'G', 'L', 'P', 'R', 'O', 'G', '1'};
// Past this a field is taken for damage, not a program.
constexpr std::uint32_t kLargestField = 16u << 20;

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool readAll(const std::string& path, std::string* out) {
  std::FILE* f = platform::openRegularStream(path, "rb");
  if (!f) return false;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out->append(buffer, n);
  std::fclose(f);
  return true;
}

bool isStore(const std::string& bytes) {
  return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

}  // namespace

std::vector<StoredProgram> readProgramStore(const std::string& path) {
  std::vector<StoredProgram> programs;
  std::string bytes;
  if (path.empty() || !readAll(path, &bytes) || !isStore(bytes)) return programs;
  std::unordered_map<std::string, std::size_t> index;
  std::size_t at = sizeof kMagic;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  while (bytes.size() - at >= 20) {
    std::uint32_t lengths[4];
    for (int i = 0; i < 3; ++i) lengths[i] = getU32(data + at + 4 * i);
    const std::uint32_t format = getU32(data + at + 12);
    lengths[3] = getU32(data + at + 16);
    std::size_t total = 0;
    bool sane = true;
    for (std::uint32_t n : lengths) {
      sane = sane && n <= kLargestField;
      total += n;
    }
    if (!sane || bytes.size() - at - 20 < total) break;
    at += 20;
    StoredProgram p;
    std::string* fields[] = {&p.key, &p.vertex, &p.pixel, &p.binary};
    for (int i = 0; i < 4; ++i) {
      fields[i]->assign(bytes, at, lengths[i]);
      at += lengths[i];
    }
    p.binaryFormat = format;
    if (p.key.empty()) continue;
    auto [it, added] = index.emplace(p.key, programs.size());
    if (added) programs.push_back(std::move(p));
    else programs[it->second] = std::move(p);
  }
  return programs;
}

bool appendProgramStore(const std::string& path, const StoredProgram& program) {
  if (path.empty()) return false;
  bool fresh = true;
  if (std::FILE* f = platform::openRegularStream(path, "rb")) {
    char head[sizeof kMagic];
    fresh = std::fread(head, 1, sizeof head, f) != sizeof head || std::memcmp(head, kMagic, sizeof kMagic) != 0;
    std::fclose(f);
  }
  std::string record;
  if (fresh) record.assign(kMagic, sizeof kMagic);
  putU32(record, static_cast<std::uint32_t>(program.key.size()));
  putU32(record, static_cast<std::uint32_t>(program.vertex.size()));
  putU32(record, static_cast<std::uint32_t>(program.pixel.size()));
  putU32(record, program.binaryFormat);
  putU32(record, static_cast<std::uint32_t>(program.binary.size()));
  record += program.key;
  record += program.vertex;
  record += program.pixel;
  record += program.binary;
  std::FILE* f = platform::openRegularStream(path, fresh ? "wb" : "ab");
  if (!f) return false;
  const bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace d3d8gl
