#pragma once
// The part of the DirectShow base classes a renderer filter is written on: a critical
// section with its scoped lock, the media type with its own copy of the format block,
// and the video renderer, whose one input pin "In" takes a connection when the derived
// class's CheckMediaType and SetMediaType accept the type and hands every sample the
// upstream streaming thread pushes to DoRenderSample (the graph's streaming thread waits
// for each sample's presentation time before it pushes it).
#include "platform/dshow/DShow.h"
#include "platform/win32/Win32Kernel.h"

#include <atomic>
#include <string>

class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&section_); }
  ~CCritSec() { DeleteCriticalSection(&section_); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  void Lock() { EnterCriticalSection(&section_); }
  void Unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* lock_;
};

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const AM_MEDIA_TYPE& type);
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();

  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Copies `length` bytes in as the format block.
  bool SetFormat(const BYTE* format, ULONG length);

 private:
  void assign(const AM_MEDIA_TYPE& type);
  void freeFormat();
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

class CBaseVideoRenderer : public IBaseFilter {
 public:
  // The object starts without references, as the base classes' objects do: the first
  // owner (usually the graph's AddFilter) takes the first one. outer must be null.
  CBaseVideoRenderer(REFCLSID renderClass, const char* name, LPUNKNOWN outer, HRESULT* result);
  virtual ~CBaseVideoRenderer();
  CBaseVideoRenderer(const CBaseVideoRenderer&) = delete;
  CBaseVideoRenderer& operator=(const CBaseVideoRenderer&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

  // What a renderer decides: whether it takes a type, what it does once the pin has
  // connected with it, and how it shows a sample.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT SetMediaType(const CMediaType* type);
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

  const std::string& Name() const { return name_; }
  bool IsConnected() const;

 private:
  class InputPin;
  CLSID clsid_;
  std::string name_;
  std::atomic<ULONG> references_{0};
  InputPin* pin_;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
