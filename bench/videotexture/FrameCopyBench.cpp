// Frame copy speed in MB/s of source frame: the texture renderer's copy of a bottom-up
// RGB24 frame into its texture (full size and half size), beside memcpy of the frame's
// bytes and libswscale converting the same frame from rgb24 to bgra.
#include "platform/dshow/MediaSample.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "videotexture/TextureRenderer.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Rows are padded to a multiple of 4 bytes, as in a DIB: a width of 5 gives 15 bytes, padded to
// 16, while 640 and 1280 give 1920 and 3840 and need none. The content is a fixed pattern, so each
// side copies the same bytes.
std::vector<std::uint8_t> frame(int w, int h) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>((w * 3 + 3) & ~3) * h);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  return bytes;
}

void ensureDevice() {
  // A static initialiser, so the device and its scratch folder are made once per process however
  // often the benchmark function is called.
  static const bool made = [] {
    bench_support::createHeadlessDevice("FrameCopyBench",
                                        bench_support::enterScratchFolder("/tmp/quarnel-framecopy-XXXXXX"));
    return true;
  }();
  (void)made;
}

void BM_TextureRendererCopy(benchmark::State& state) {
  ensureDevice();
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool half = state.range(2) != 0;
  HRESULT hr = S_OK;
  auto* renderer = new CTextureRenderer(nullptr, &hr, half);
  // Paired with the Release after the loop, which gives up this function's hold on the renderer.
  renderer->AddRef();
  VIDEOINFOHEADER info{};
  info.bmiHeader.biWidth = w;
  // A positive height means a bottom-up frame.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biBitCount = 24;
  CMediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_RGB24;
  type.formattype = FORMAT_VideoInfo;
  type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  // The format has to be accepted before samples are rendered; without it there is nothing to
  // measure, so the program stops.
  if (renderer->SetMediaType(&type) != S_OK) std::abort();
  // Built before the loop, so making the frame is not timed; every iteration renders this same
  // sample.
  auto* sample = new platform::dshow::MediaSample(frame(w, h), 0, 0);
  for (auto _ : state) {
    if (renderer->DoRenderSample(sample) != S_OK) std::abort();
  }
  // Counts the source pixels at 3 bytes each in the half-size run too, so its rate is also per
  // source frame.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w) * h * 3);
  sample->Release();
  renderer->Release();
}
BENCHMARK(BM_TextureRendererCopy)->Args({640, 480, 0})->Args({1280, 720, 0})->Args({1280, 720, 1});

void BM_Anchor_Memcpy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<std::uint8_t> source = frame(w, h);
  std::vector<std::uint8_t> dest(static_cast<std::size_t>(w) * h * 4);
  for (auto _ : state) {
    // Copies the 24-bit source as it is, 921,600 bytes at 640 by 480, and fills only part of the
    // 32-bit destination.
    std::memcpy(dest.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w) * h * 3);
}
BENCHMARK(BM_Anchor_Memcpy)->Args({640, 480})->Args({1280, 720});

void BM_Anchor_SwscaleRgb24ToBgra(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<std::uint8_t> source = frame(w, h);
  std::vector<std::uint8_t> dest(static_cast<std::size_t>(w) * h * 4);
  // Equal sizes on both sides, so only the pixel format changes and nothing is scaled. The context
  // is made outside the timed loop.
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws) std::abort();
  const std::uint8_t* in[4] = {source.data(), nullptr, nullptr, nullptr};
  // Must match the row padding in frame(), or each row would be read from the wrong offset.
  const int inPitch[4] = {(w * 3 + 3) & ~3, 0, 0, 0};
  std::uint8_t* out[4] = {dest.data(), nullptr, nullptr, nullptr};
  const int outPitch[4] = {w * 4, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(sws, in, inPitch, 0, h, out, outPitch);
    benchmark::ClobberMemory();
  }
  sws_freeContext(sws);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w) * h * 3);
}
BENCHMARK(BM_Anchor_SwscaleRgb24ToBgra)->Args({640, 480})->Args({1280, 720});

}  // namespace

// The ratio is anchor time over copy time, so an aim of 1.0 asks for at least libswscale's speed
// and 0.05 allows up to 20 times memcpy's time. The names carry the Args values in order; the
// half-size run has no pair and shows only its own time.
int main(int argc, char** argv) {
  // The copy reformats every pixel: it should be at least as fast as libswscale doing the
  // same, and memcpy of the frame is the floor no per-pixel copy reaches.
  bench_support::addRatio("BM_TextureRendererCopy/640/480/0", "BM_Anchor_SwscaleRgb24ToBgra/640/480", 1.0);
  bench_support::addRatio("BM_TextureRendererCopy/1280/720/0", "BM_Anchor_SwscaleRgb24ToBgra/1280/720", 1.0);
  bench_support::addRatio("BM_TextureRendererCopy/640/480/0", "BM_Anchor_Memcpy/640/480", 0.05);
  bench_support::addRatio("BM_TextureRendererCopy/1280/720/0", "BM_Anchor_Memcpy/1280/720", 0.05);
  return bench_support::runWithRatios(argc, argv);
}
