/*
 * Builds a table of libav function pointers at run time instead of linking against the libraries.
 * The first call of libAv() runs load(), which opens five shared libraries in turn and then looks
 * up the functions named in QUARNEL_LIBAV_FUNCTIONS. The result is all or nothing: callers get a
 * full table or null, and that answer is kept for the rest of the process.
 */
#include "platform/dshow/LibAv.h"

#include "platform/crt/PrintableText.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace platform::dshow {

namespace {

// The versions the decoders were compiled against: another major version has another ABI.
std::string soname(const char* library, int major) {
  // For "avutil" and major N this gives "libavutil.so.N".
  return "lib" + std::string(library) + ".so." + std::to_string(major);
}

struct Libraries {
  void* avutil = nullptr;
  void* avcodec = nullptr;
  void* avformat = nullptr;
  void* swresample = nullptr;
  void* swscale = nullptr;
};

bool open(void** handle, const char* library, int major) {
  const std::string name = soname(library, major);
  // Never closed: the decoders' functions stay valid for the life of the process.
  *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!*handle)
    std::fprintf(stderr, "Cannot load %s, so no sound file or movie decodes: %s\n", name.c_str(),
                 printableText(dlerror()).c_str());
  return *handle != nullptr;
}

const LibAv* load() {
  static LibAv functions;
  Libraries libraries;
  // The chain stops at the first library that fails, so only that one is reported.
  if (!open(&libraries.avutil, "avutil", LIBAVUTIL_VERSION_MAJOR) ||
      !open(&libraries.avcodec, "avcodec", LIBAVCODEC_VERSION_MAJOR) ||
      !open(&libraries.avformat, "avformat", LIBAVFORMAT_VERSION_MAJOR) ||
      !open(&libraries.swresample, "swresample", LIBSWRESAMPLE_VERSION_MAJOR) ||
      !open(&libraries.swscale, "swscale", LIBSWSCALE_VERSION_MAJOR)) {
    return nullptr;
  }
  // A missing function only clears this flag, so one run prints the names of all that are missing.
  bool complete = true;
#define QUARNEL_LIBAV_RESOLVE(library, name)                                                  \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(libraries.library, #name)); \
  if (!functions.name) {                                                                       \
    std::fprintf(stderr, "lib" #library " has no " #name ", so no sound file or movie decodes\n"); \
    complete = false;                                                                          \
  }
  QUARNEL_LIBAV_FUNCTIONS(QUARNEL_LIBAV_RESOLVE)
#undef QUARNEL_LIBAV_RESOLVE
  return complete ? &functions : nullptr;
}

}  // namespace

const LibAv* libAv() {
  // A static local is initialised once even when threads race here; a failed load is not tried
  // again.
  static const LibAv* const loaded = load();
  return loaded;
}

}  // namespace platform::dshow
