/*
 * Loads the SDL shared library at run time and fills a table of function pointers from it.
 * sdlAvailable and libSdl both go through loaded(), whose static keeps the first outcome, so a
 * failed load is remembered and not tried again.
 */
#include "platform/sdl/SdlLibrary.h"

#include "platform/crt/PrintableText.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace platform::sdl {

namespace {

// SDL 2 keeps one soname for every 2.x release.
constexpr const char* SONAME = "libSDL2-2.0.so.0";

const SdlLibrary* load() {
  // Never closed: SDL's threads and callbacks may outlive any owner of a handle.
  void* handle = dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "Cannot load %s, so no SDL window, input or sound: %s\n", SONAME, printableText(dlerror()).c_str());
    return nullptr;
  }
  static SdlLibrary functions;
  // One missing function rejects the whole table, but the resolving goes on so that stderr names
  // each one that is absent.
  bool complete = true;
// The cast takes its type from the member itself, so a function is added in the header's list
// alone.
#define QUARNEL_SDL_RESOLVE(name)                                                               \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handle, #name));            \
  if (!functions.name) {                                                                        \
    std::fprintf(stderr, "%s has no " #name ", so no SDL window, input or sound\n", SONAME);     \
    complete = false;                                                                           \
  }
  QUARNEL_SDL_FUNCTIONS(QUARNEL_SDL_RESOLVE)
#undef QUARNEL_SDL_RESOLVE
  return complete ? &functions : nullptr;
}

const SdlLibrary* loaded() {
  static const SdlLibrary* const functions = load();
  return functions;
}

}  // namespace

bool sdlAvailable() { return loaded() != nullptr; }

const SdlLibrary& libSdl() {
  const SdlLibrary* functions = loaded();
  if (!functions) {
    std::fprintf(stderr, "SDL was used without being loaded\n");
    std::abort();
  }
  return *functions;
}

}  // namespace platform::sdl
