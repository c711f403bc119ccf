#include "pcmconvert/WaveConvert.h"

#include "pcmconvert/FileStream.h"
#include "pcmconvert/RiffReader.h"
#include "pcmconvert/RiffWriter.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace transv {
namespace {

// The extra-size field of the written format holds 18, as files made by this
// converter always have; PCM readers do not look at it.
constexpr WORD kPcmExtraSize = 18;

class StreamCloser {
 public:
  explicit StreamCloser(HACMSTREAM stream) : stream_(stream) {}
  ~StreamCloser() { acmStreamClose(stream_, 0); }
  StreamCloser(const StreamCloser&) = delete;
  StreamCloser& operator=(const StreamCloser&) = delete;

 private:
  HACMSTREAM stream_;
};

// Writes converted blocks on a thread of its own while the next block is converted, so
// that the file side's waits overlap the codec's work. One write is in flight at most;
// blocks are written in the order given.
class BackgroundWrites {
 public:
  explicit BackgroundWrites(CRiffWriter& writer) : writer_(writer), thread_([this] { run(); }) {}
  ~BackgroundWrites() { finish(); }
  BackgroundWrites(const BackgroundWrites&) = delete;
  BackgroundWrites& operator=(const BackgroundWrites&) = delete;

  // Waits for the write before, then queues this one; false when an earlier write failed.
  bool submit(const BYTE* data, std::uint32_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return job_ == nullptr; });
    if (!ok_) return false;
    job_ = data;
    count_ = count;
    busy_.notify_one();
    return true;
  }
  // Waits for every queued write; false when one failed.
  bool finish() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      idle_.wait(lock, [this] { return job_ == nullptr; });
      stop_ = true;
      busy_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    return ok_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      busy_.wait(lock, [this] { return job_ != nullptr || stop_; });
      if (job_ == nullptr) return;
      const BYTE* data = job_;
      const std::uint32_t count = count_;
      lock.unlock();
      const bool written = writer_.write(data, count);
      lock.lock();
      ok_ = ok_ && written;
      job_ = nullptr;
      idle_.notify_one();
    }
  }

  CRiffWriter& writer_;
  std::mutex mutex_;
  std::condition_variable busy_, idle_;
  const BYTE* job_ = nullptr;
  std::uint32_t count_ = 0;
  bool ok_ = true;
  bool stop_ = false;
  std::thread thread_;  // last: starts once everything it reads is set up
};

// One call's worth of conversion: prepares a fresh header over the buffers,
// converts, and hands the output to `write`. Every source byte must be used.
template <class Write>
bool convertBlock(HACMSTREAM stream, BYTE* source, std::uint32_t sourceBytes, BYTE* destination,
                  std::uint32_t destinationBytes, DWORD flags, Write write) {
  ACMSTREAMHEADER header;
  std::memset(&header, 0, sizeof header);
  header.cbStruct = sizeof header;
  header.pbSrc = source;
  header.cbSrcLength = sourceBytes;
  header.pbDst = destination;
  header.cbDstLength = destinationBytes;
  if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) return false;

  const bool converted = acmStreamConvert(stream, &header, flags) == MMSYSERR_NOERROR &&
                         (header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE) && header.cbSrcLengthUsed == sourceBytes;
  const bool written = converted && (header.cbDstLengthUsed == 0 || write(destination, header.cbDstLengthUsed));
  header.cbSrcLength = sourceBytes;
  header.cbDstLength = destinationBytes;
  const bool unprepared = acmStreamUnprepareHeader(stream, &header, 0) == MMSYSERR_NOERROR;
  return written && unprepared;
}

}  // namespace

WAVEFORMATEX pcmFormatFor(const WAVEFORMATEX& source) {
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.nChannels = source.nChannels;
  pcm.nSamplesPerSec = source.nSamplesPerSec;
  pcm.nBlockAlign = static_cast<WORD>(2 * source.nChannels);
  pcm.nAvgBytesPerSec = pcm.nBlockAlign * source.nSamplesPerSec;
  pcm.wBitsPerSample = 16;
  pcm.cbSize = kPcmExtraSize;
  return pcm;
}

std::uint32_t sourceBlockBytes(std::uint32_t blockAlign, std::uint32_t dataSize) {
  const std::uint32_t aligned = blockAlign == 0 ? kMaxSourceBlockBytes : kMaxSourceBlockBytes / blockAlign * blockAlign;
  return dataSize < aligned ? dataSize : aligned;
}

bool ConvertWaveToPCM(std::FILE* source, std::uint64_t sourceEnd, std::FILE* destination, std::uint32_t* bytesWritten) {
  *bytesWritten = 0;
  CRiffReader reader;
  if (!reader.open(source, sourceEnd)) return false;
  WAVEFORMATEX* sourceFormat = reader.format();
  WAVEFORMATEX destinationFormat = pcmFormatFor(*sourceFormat);

  // Any refusal, not only the ones a codec is documented to give, means no conversion.
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, sourceFormat, &destinationFormat, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
      MMSYSERR_NOERROR) {
    return false;
  }
  StreamCloser closer(stream);
  const std::uint32_t blockAlign = sourceFormat->nBlockAlign;
  if (blockAlign == 0) return false;

  const std::uint32_t block = sourceBlockBytes(blockAlign, reader.dataSize());
  DWORD estimate = 0;
  if (block > 0 && acmStreamSize(stream, block, &estimate, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) estimate = 0;
  const std::uint64_t destinationBytes = std::uint64_t{estimate} + kDestinationMarginBytes;
  std::unique_ptr<BYTE[]> sourceBuffer(new (std::nothrow) BYTE[block == 0 ? 1 : block]);
  // A clip of more than one call converts into two buffers in turn, one being written
  // while the other is filled.
  const bool overlapped = reader.dataSize() > block;
  std::unique_ptr<BYTE[]> destinationBuffers[2];
  destinationBuffers[0].reset(new (std::nothrow) BYTE[destinationBytes]);
  if (overlapped) destinationBuffers[1].reset(new (std::nothrow) BYTE[destinationBytes]);
  if (!sourceBuffer || !destinationBuffers[0] || (overlapped && !destinationBuffers[1]) ||
      destinationBytes > 0xFFFFFFFFu)
    return false;

  CRiffWriter writer;
  writer.begin(destination, destinationFormat);
  std::unique_ptr<BackgroundWrites> background;
  if (overlapped) {
    // Without a thread to spare the clip is written in line, as a short one is.
    try {
      background = std::make_unique<BackgroundWrites>(writer);
    } catch (const std::exception&) {
      background.reset();
    }
  }
  auto write = [&](const BYTE* data, std::uint32_t count) {
    return background ? background->submit(data, count) : writer.write(data, count);
  };
  bool ok = true;
  std::uint32_t remaining = reader.dataSize();
  for (int turn = 0; ok && remaining > 0; turn ^= overlapped ? 1 : 0) {
    const std::uint32_t n = remaining < block ? remaining : block;
    std::uint32_t got = 0;
    ok = reader.read(sourceBuffer.get(), n, &got) && got == n;
    // Whole blocks go through block-aligned; a short last block is converted
    // as the end of the stream rather than dropped.
    const DWORD flags = (n % blockAlign == 0) ? ACM_STREAMCONVERTF_BLOCKALIGN : ACM_STREAMCONVERTF_END;
    ok = ok && convertBlock(stream, sourceBuffer.get(), n, destinationBuffers[turn].get(),
                            static_cast<std::uint32_t>(destinationBytes), flags, write);
    remaining -= n;
  }
  if (background) ok = background->finish() && ok;
  reader.end();
  ok = writer.end(bytesWritten) && ok;
  if (!ok) {
    *bytesWritten = 0;
    truncateAt(destination, writer.start());
  }
  return ok;
}

}  // namespace transv
