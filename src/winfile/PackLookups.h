#pragma once
// The names looked up in the pack open for reading, kept so that a fault found later in
// a file can be traced to the pack: "this file came from that pack", or "the pack does not
// hold it" (a damaged table loses entries). Forgotten when a pack is opened or closed.
#include <string>
#include <vector>

namespace PackFile {

struct LookedUpName {
  std::string name;  // as the caller gave it
  bool found;
};

void ForgetLookups();
void NoteLookup(const char* name, bool found);
// The looked-up names that text mentions (ignoring case and the kind of slash), longest
// first; names given whole win over bare file names.
std::vector<LookedUpName> LookupsNamedIn(const std::string& text);
// The last name that was found in the pack; empty when none.
std::string LastFoundLookup();

}  // namespace PackFile
