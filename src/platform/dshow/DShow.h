#pragma once
// DirectShow subset: the filter graph made through CoCreateInstance(CLSID_FilterGraph).
// Sound files: RenderFile decodes the file whole and plays it as one buffer of the
// DirectSound substitute (44100 Hz, stereo, 16-bit); a file that cannot be decoded fails.
// Movies: AddSourceFilter gives a source filter with one output pin per stream (video
// first, then sound); Render(pin) connects the video pin to a renderer filter already in
// the graph that accepts RGB24 (see BaseClasses.h) and the sound pin to the sound output.
// A streaming thread hands the renderer each frame at its presentation time on the graph
// clock (timeGetTime, replaceable in tests), as bottom-up RGB24 rows of pitch
// (width x 3 + 3) & ~3.
#include "platform/com/Com.h"

using LONG_PTR = std::intptr_t;
using OAEVENT = LONG_PTR;
using OAFilterState = LONG;
using REFERENCE_TIME = LONGLONG;  // 100-nanosecond units
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using REFTIME = double;  // seconds

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_DUPLICATE_NAME = static_cast<HRESULT>(0x8004022Eu);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);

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

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
constexpr DWORD BI_RGB = 0;

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;  // cbFormat bytes of the record formattype names
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

struct IPin;
struct IEnumPins;
struct IBaseFilter;

struct IMediaSample : IUnknown {
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  virtual LONG GetSize() = 0;
  virtual LONG GetActualDataLength() = 0;
  // Start and end on the stream's clock, in 100-nanosecond units.
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
};

struct IPin : IUnknown {
  // Offered by an output pin to an input pin: the input pin checks the type and takes it.
  // VFW_E_ALREADY_CONNECTED when it has a connection, VFW_E_TYPE_NOT_ACCEPTED when refused.
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;  // VFW_E_NOT_CONNECTED when it has none
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
};

// The input side of a connection: samples pushed by the upstream filter's thread.
struct IMemInputPin : IUnknown {
  virtual HRESULT Receive(IMediaSample* sample) = 0;
};

struct IEnumPins : IUnknown {
  // Up to count pins, each with a reference for the caller; S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

struct IFilterGraph;

struct IBaseFilter : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  // VFW_E_NOT_FOUND when no pin has that id.
  virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
  // The graph tells a filter it joined (graph and name) or left it (both null); the
  // filter keeps no reference on the graph.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
};

struct IFilterGraph : IUnknown {
  // The graph takes a reference; VFW_E_DUPLICATE_NAME when a filter has that name.
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
};

struct IGraphBuilder : IFilterGraph {
  // playList must be null. VFW_E_NOT_FOUND for a missing file, VFW_E_UNSUPPORTED_STREAM for
  // one that holds no decodable sound.
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
  // A source filter for a movie file, added under the name. VFW_E_NOT_FOUND for a missing
  // file, VFW_E_UNKNOWN_FILE_TYPE for one with neither video nor sound that decodes.
  virtual HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;
  // Connects an output pin of a source filter: video to the first free input pin of a
  // filter in the graph that accepts it, sound to the sound output.
  // VFW_E_CANNOT_RENDER when nothing takes it.
  virtual HRESULT Render(IPin* output) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;  // keeps the position
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaEvent : IUnknown {
  // A manual-reset event of the waitable-object model, signalled while events are queued.
  virtual HRESULT GetEventHandle(OAEVENT* event) = 0;
  // E_ABORT when no event comes within the timeout (0: do not wait).
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaEventEx : IMediaEvent {};

// Positions in seconds.
struct IMediaPosition : IUnknown {
  virtual HRESULT get_Duration(REFTIME* length) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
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
extern const IID IID_IMediaEvent;
extern const IID IID_IMediaPosition;
extern const IID IID_IFilterGraph;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const IID IID_IMemInputPin;
extern const IID IID_IEnumPins;
extern const IID IID_IMediaSample;
extern const GUID MEDIATYPE_Video;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID FORMAT_VideoInfo;
extern const GUID FORMAT_WaveFormatEx;
extern const IID IID_IMediaSeeking;
extern const IID IID_IBasicAudio;
