#pragma once
/* The conversion library's interface: MS ADPCM WAVE files, and pack files of
 * WAVE clips, to 16-bit PCM. Paths are ANSI strings in the caller's terms;
 * results are 1 for success and 0 for failure unless said otherwise. */
#include <stdint.h>

#if defined(__GNUC__)
#define TRANSV_API __attribute__((visibility("default")))
#else
#define TRANSV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A clip-by-clip pack conversion in progress; owned by the library. */
typedef struct PckConvertContext PckConvertContext;

/* Converts one WAVE file. No message is shown. */
TRANSV_API int TransvertToPCM(const char* sourcePath, const char* destinationPath);

/* Converts a whole pack; on a clip that cannot be converted it reports the
 * failure on the standard error stream and stops. */
TRANSV_API int TransvertPCKToPCM(const char* sourcePath, const char* destinationPath);

/* Opens both packs and starts a clip-by-clip conversion. Writes the clip count
 * (0 when a file could not be opened) to *clipCount. Null when a file could not
 * be opened or the pack holds no clips. */
TRANSV_API PckConvertContext* AcmBeginPCKToPCM(const char* sourcePath, const char* destinationPath,
                                               uint32_t* clipCount);

/* Converts the next clip: 0 more clips remain, 1 the pack is finished, 2 the
 * clip could not be converted. After 1 or 2 the context is gone. */
TRANSV_API int AcmContinuePCKToPCM(PckConvertContext* context);

#ifdef __cplusplus
}
#endif
