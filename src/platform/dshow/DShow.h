#pragma once
// DirectShow subset for streamed sound files: the filter graph made through
// CoCreateInstance(CLSID_FilterGraph), which renders a file with RenderFile and offers
// media control, events, seeking and basic audio. Files are decoded whole when they are
// rendered and played as one buffer of the DirectSound substitute (44100 Hz, stereo,
// 16-bit); a file that cannot be decoded fails RenderFile.
#include "platform/com/Com.h"

using LONG_PTR = std::intptr_t;
using OAEVENT = LONG_PTR;
using OAFilterState = LONG;
using REFERENCE_TIME = LONGLONG;  // 100-nanosecond units
using LPCWSTR = const WCHAR*;

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);

// Event codes.
constexpr LONG EC_COMPLETE = 0x01;
constexpr LONG EC_USERABORT = 0x02;
constexpr LONG EC_ERRORABORT = 0x03;

// Filter states.
constexpr OAFilterState State_Stopped = 0;
constexpr OAFilterState State_Paused = 1;
constexpr OAFilterState State_Running = 2;

// Seeking flags (the positioning part is the low two bits).
constexpr DWORD AM_SEEKING_NoPositioning = 0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 1;
constexpr DWORD AM_SEEKING_RelativePositioning = 2;
constexpr DWORD AM_SEEKING_IncrementalPositioning = 3;
constexpr DWORD AM_SEEKING_PositioningBitsMask = 3;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

struct IGraphBuilder : IUnknown {
  // playList must be null. VFW_E_NOT_FOUND for a missing file, VFW_E_UNSUPPORTED_STREAM for
  // one that holds no decodable sound.
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;  // keeps the position
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaEventEx : IUnknown {
  // A manual-reset event of the waitable-object model, signalled while events are queued.
  virtual HRESULT GetEventHandle(OAEVENT* event) = 0;
  // E_ABORT when no event comes within the timeout (0: do not wait).
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaSeeking : IUnknown {
  // Positions in 100-nanosecond units; only the current position is honoured.
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
};

struct IBasicAudio : IUnknown {
  virtual HRESULT put_Volume(LONG volume) = 0;  // -10000 to 0, hundredths of a decibel
  virtual HRESULT get_Volume(LONG* volume) = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEventEx;
extern const IID IID_IMediaSeeking;
extern const IID IID_IBasicAudio;
