#pragma once
// Impossible network states stop the program (exit code non-zero). A fuzz harness
// installs a handler that records the stop and returns instead; every caller then
// abandons what it was doing, so the code after a stop must be safe to reach.
namespace net {

using FatalHandler = void (*)(const char* reason);

// Writes the reason to the network debug output and stops through fatalStop, or calls
// the installed handler and returns.
void netFatal(const char* reason);
// Null restores the stopping behaviour.
void setFatalHandler(FatalHandler handler);

}  // namespace net
