#include "winfile/PackLookups.h"

#include <algorithm>
#include <unordered_set>

namespace PackFile {

namespace {

// A level reads a few hundred names; a runaway caller must not grow this without end.
constexpr std::size_t MAX_LOOKUPS = 8192;

std::vector<LookedUpName> g_lookups;
std::unordered_set<std::string> g_seen;
std::string g_lastFound;

// Lower case with one kind of slash, for comparing names as the file layer does.
std::string comparable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return out;
}

std::string filePart(const std::string& name) {
  const std::size_t slash = name.find_last_of('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '\\';
}

// text holds part as a name of its own, not as a piece of a longer one (a full stop may
// end the sentence after it).
bool mentions(const std::string& text, const std::string& part) {
  if (part.empty()) return false;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    const std::size_t end = at + part.size();
    const bool startsName = at == 0 || !isNameChar(text[at - 1]);
    const bool endsName = end == text.size() || !isNameChar(text[end]) ||
                          (text[end] == '.' && (end + 1 == text.size() || !isNameChar(text[end + 1])));
    if (startsName && endsName) return true;
  }
  return false;
}

}  // namespace

void ForgetLookups() {
  g_lookups.clear();
  g_seen.clear();
  g_lastFound.clear();
}

void NoteLookup(const char* name, bool found) {
  if (!name || !*name) return;
  if (found) g_lastFound = name;
  const std::string key = comparable(name);
  if (g_seen.count(key) || g_lookups.size() >= MAX_LOOKUPS) return;
  g_seen.insert(key);
  g_lookups.push_back({name, found});
}

std::vector<LookedUpName> LookupsNamedIn(const std::string& text) {
  const std::string wanted = comparable(text);
  std::vector<LookedUpName> whole, bare;
  for (const LookedUpName& lookup : g_lookups) {
    const std::string name = comparable(lookup.name);
    if (mentions(wanted, name)) whole.push_back(lookup);
    else if (mentions(wanted, filePart(name))) bare.push_back(lookup);
  }
  std::vector<LookedUpName>& named = whole.empty() ? bare : whole;
  // A name that is part of another named one ("a.mtl" inside "x\a.mtl") adds nothing.
  std::stable_sort(named.begin(), named.end(),
                   [](const LookedUpName& a, const LookedUpName& b) { return a.name.size() > b.name.size(); });
  std::vector<LookedUpName> out;
  for (const LookedUpName& lookup : named) {
    const std::string name = comparable(lookup.name);
    const bool inner = std::any_of(out.begin(), out.end(), [&name](const LookedUpName& kept) {
      return comparable(kept.name).find(name) != std::string::npos;
    });
    if (!inner) out.push_back(lookup);
  }
  return out;
}

std::string LastFoundLookup() { return g_lastFound; }

}  // namespace PackFile
