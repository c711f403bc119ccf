// The library's four entry points. Everything else in the library is hidden.
#include "pcmconvert/Transv.h"

#include "pcmconvert/FileStream.h"
#include "pcmconvert/PackConvert.h"
#include "pcmconvert/WaveConvert.h"
#include "platform/win32/Win32Kernel.h"

#include <new>

namespace {

constexpr const char* kConversionErrorText =
    "Unable to perform audio conversion. Please check that the\nMSADPCM audio codec is installed and enabled.";
constexpr const char* kConversionErrorCaption = "Audio conversion error";

// Closes both streams; false when the destination could not be completed on disk.
bool closeBoth(std::FILE* source, std::FILE* destination) {
  std::fclose(source);
  // Closing flushes buffered output, so a full disk may show up only here.
  return std::fclose(destination) == 0;
}

// Holds plain handles with no destructor: once openPair succeeds, its caller must close both on
// every path.
struct OpenedPair {
  std::FILE* source = nullptr;
  std::FILE* destination = nullptr;
  std::uint64_t sourceSize = 0;
};

// Opens the source, then the destination (created or emptied); on failure
// whatever was opened is closed again.
bool openPair(const char* sourcePath, const char* destinationPath, OpenedPair* pair) {
  // The source goes first because "wb" empties the destination: a missing source leaves an
  // existing output file untouched.
  pair->source = transv::openFileStream(sourcePath, "rb");
  if (!pair->source) return false;
  pair->destination = transv::openFileStream(destinationPath, "wb");
  if (!pair->destination || !transv::streamSize(pair->source, &pair->sourceSize)) {
    std::fclose(pair->source);
    if (pair->destination) std::fclose(pair->destination);
    return false;
  }
  return true;
}

// Ends a clip-by-clip conversion; false when the destination could not be completed.
bool finishContext(PckConvertContext* context) {
  const bool closed = closeBoth(context->source, context->destination);
  // The context is freed even when closing failed, so the caller must not touch it again.
  delete context;
  return closed;
}

}  // namespace

extern "C" {

TRANSV_API int TransvertToPCM(const char* sourcePath, const char* destinationPath) {
  OpenedPair files;
  if (!openPair(sourcePath, destinationPath, &files)) return 0;
  std::uint32_t written = 0;
  const bool converted = transv::ConvertWaveToPCM(files.source, files.sourceSize, files.destination, &written);
  // Closed in a statement of its own, so that a failed conversion can't short-circuit the close
  // away.
  const bool closed = closeBoth(files.source, files.destination);
  return converted && closed ? 1 : 0;
}

TRANSV_API int TransvertPCKToPCM(const char* sourcePath, const char* destinationPath) {
  OpenedPair files;
  if (!openPair(sourcePath, destinationPath, &files)) return 0;
  std::uint32_t count = 0;
  transv::PackCursor cursor;
  // A failed start skips the loop and shows no message; only a failing clip does that. The cursor
  // is passed to every clip call, so clips are converted strictly in sequence.
  bool ok = transv::startPack(files.source, files.sourceSize, files.destination, &count, &cursor);
  for (std::uint32_t clip = 0; ok && clip < count; ++clip) {
    if (!transv::convertPackClip(files.source, files.sourceSize, files.destination, &cursor)) {
      MessageBoxA(nullptr, kConversionErrorText, kConversionErrorCaption, MB_OK | MB_ICONERROR);
      ok = false;
    }
  }
  const bool closed = closeBoth(files.source, files.destination);
  return ok && closed ? 1 : 0;
}

TRANSV_API PckConvertContext* AcmBeginPCKToPCM(const char* sourcePath, const char* destinationPath,
                                               uint32_t* clipCount) {
  // Zeroed before anything can fail, so each early return reports 0 clips. The pointer itself may
  // be null.
  if (clipCount) *clipCount = 0;
  OpenedPair files;
  if (!openPair(sourcePath, destinationPath, &files)) return nullptr;
  auto* context = new (std::nothrow) PckConvertContext;
  if (!context) {
    closeBoth(files.source, files.destination);
    return nullptr;
  }
  // From here the context owns both streams, and later failures go through finishContext, which
  // closes them and frees the context together.
  context->source = files.source;
  context->destination = files.destination;
  context->sourceSize = files.sourceSize;
  if (!transv::startPack(files.source, files.sourceSize, files.destination, &context->clipCount, &context->cursor)) {
    finishContext(context);
    return nullptr;
  }
  if (clipCount) *clipCount = context->clipCount;
  // An empty pack gives null rather than a context, so a context handed out has at least one clip
  // to convert.
  if (context->clipCount == 0) {
    finishContext(context);
    return nullptr;
  }
  return context;
}

// Converts one clip per call and moves clipIndex on only after success. With three clips that all
// convert, the calls return 0, 0 and 1. A context handed out by AcmBeginPCKToPCM is released only
// here, so the caller keeps calling until it gets 1 or 2.
TRANSV_API int AcmContinuePCKToPCM(PckConvertContext* context) {
  constexpr int kMoreClips = 0;
  constexpr int kFinished = 1;
  constexpr int kClipFailed = 2;
  if (!context) return kClipFailed;
  int result = kFinished;
  if (context->clipIndex < context->clipCount) {
    if (!transv::convertPackClip(context->source, context->sourceSize, context->destination, &context->cursor)) {
      result = kClipFailed;
    } else {
      ++context->clipIndex;
      // The last clip reports the finish itself; no extra call is needed to learn that the pack is
      // done.
      result = context->clipIndex == context->clipCount ? kFinished : kMoreClips;
    }
  }
  // While clips remain, the first test short-circuits and the context stays alive. Otherwise both
  // files are closed, and a destination that fails to close turns a finished pack into 2.
  if (result != kMoreClips && !finishContext(context)) result = kClipFailed;
  return result;
}

}  // extern "C"
