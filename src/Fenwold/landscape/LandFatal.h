#pragma once
// Fatal landscape data: a landscape file or mesh the program cannot go on from. The reason
// goes to the landscape debug output (category 8) and the process stops through fatalStop
// (non-zero exit). A fuzz harness installs a handler that records the stop and returns;
// every caller then abandons what it was doing, so the code after a stop must be safe.
namespace land {

using FatalHandler = void (*)(const char* reason);

void landFatal(const char* reason);
// Null restores the stopping behaviour.
void setFatalHandler(FatalHandler handler);

}  // namespace land
