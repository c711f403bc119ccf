#include "platform/d3d8gl/ProgramStore.h"
#include "platform/d3d8gl/GlLog.h"
#include "platform/win32/RegularFile.h"

#include <sys/stat.h>

#include <cerrno>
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

// The whole records of a store's bytes into programs; returns where the last whole one ends
// (0 when the bytes are no store).
std::size_t parseStore(const std::string& bytes, std::vector<StoredProgram>* programs) {
  if (!isStore(bytes)) return 0;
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
    auto [it, added] = index.emplace(p.key, programs->size());
    if (added) programs->push_back(std::move(p));
    else (*programs)[it->second] = std::move(p);
  }
  return at;
}

// A store that cannot be written is said once until a write succeeds again: every program
// a run links would say it otherwise.
bool g_failureSaid = false;

void sayNotWritten(const std::string& path, const std::string& why) {
  if (g_failureSaid) return;
  g_failureSaid = true;
  logAndSayLine("GL program store " + path + " not written (" + why +
                "): it keeps what it held, and the programs it lacks are linked again in play");
}

// Something other than a regular file under the name (a pipe): never replaced or waited on.
bool occupiedByOther(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

std::vector<StoredProgram> readProgramStore(const std::string& path) {
  std::vector<StoredProgram> programs;
  std::string bytes;
  if (path.empty() || !readAll(path, &bytes)) return programs;
  parseStore(bytes, &programs);
  return programs;
}

bool appendProgramStore(const std::string& path, const StoredProgram& program) {
  if (path.empty()) return false;
  if (occupiedByOther(path)) {
    sayNotWritten(path, "something other than a file holds its name");
    return false;
  }
  std::string bytes;
  const bool exists = readAll(path, &bytes);
  std::vector<StoredProgram> ignored;
  const std::size_t wholeEnd = parseStore(bytes, &ignored);
  std::string record;
  putU32(record, static_cast<std::uint32_t>(program.key.size()));
  putU32(record, static_cast<std::uint32_t>(program.vertex.size()));
  putU32(record, static_cast<std::uint32_t>(program.pixel.size()));
  putU32(record, program.binaryFormat);
  putU32(record, static_cast<std::uint32_t>(program.binary.size()));
  record += program.key;
  record += program.vertex;
  record += program.pixel;
  record += program.binary;

  // The store's whole records and this one are written beside it and moved over it: a write
  // that fails (a full disk) or is cut short leaves the store as it was, and a store that
  // ended in a cut record (or was no store) loses that, since a reader stops at the first.
  std::string whole(kMagic, sizeof kMagic);
  if (wholeEnd != 0) whole.append(bytes, sizeof kMagic, wholeEnd - sizeof kMagic);
  whole += record;
  const std::string temporary = path + ".new";
  std::FILE* f = platform::openRegularStream(temporary, "wb");
  if (!f) {
    sayNotWritten(path, std::string("its new copy cannot be made: ") + std::strerror(errno));
    return false;
  }
  int error = 0;
  // errno of the call that failed (EIO should one fail without saying why).
  const auto failed = [] { return errno != 0 ? errno : EIO; };
  errno = 0;
  if (std::fwrite(whole.data(), 1, whole.size(), f) != whole.size()) error = failed();
  if (std::fclose(f) != 0 && error == 0) error = failed();
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = failed();
  if (error != 0) {
    std::remove(temporary.c_str());
    sayNotWritten(path, std::strerror(error));
    return false;
  }
  g_failureSaid = false;
  // Said once: from here on the store is whole.
  if (exists && wholeEnd != bytes.size())
    logLine("GL program store " + path + (wholeEnd != 0 ? " ends in a cut record" : " is not a program store") +
            ": written anew with its whole records");
  return true;
}

}  // namespace d3d8gl
