#pragma once
// COM subset: apartment start and stop per thread, and object creation from
// the in-process servers that this program links (they register themselves).
#include "platform/com/Unknown.h"

// Execution contexts for CoCreateInstance.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// S_OK for the first call on a thread, S_FALSE for each nested one; every
// successful call needs its own CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);

namespace platform::com {

// Stands in for the system's registry of in-process servers. The factory must
// outlive its registration; registering a class again replaces the factory.
void registerInprocServer(REFCLSID clsid, IClassFactory* factory);
void unregisterInprocServer(REFCLSID clsid);

// Whether CoInitialize is in force on the calling thread.
bool isApartmentInitialised();

}  // namespace platform::com
