/*
 * Keeps a process-wide table of class factories behind a mutex, and a count of CoInitialize calls
 * for each thread. CoCreateInstance checks the calling thread's count, finds the factory and
 * passes the request on to it. CountedObject's constructor and destructor keep the tally that
 * liveObjectCount reads.
 */
#include "platform/com/Com.h"

#include "platform/com/ComObject.h"

#include <mutex>
#include <vector>

namespace {

thread_local int t_apartmentDepth = 0;

struct ServerEntry {
  CLSID clsid;
  IClassFactory* factory;
};

// Function-local statics: servers register from static initialisers in other
// libraries, whose order against this file is not defined.
std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<ServerEntry>& registry() {
  static std::vector<ServerEntry> servers;
  return servers;
}

IClassFactory* findFactory(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(registryLock());
  for (const ServerEntry& entry : registry()) {
    if (entry.clsid == clsid) return entry.factory;
  }
  return nullptr;
}

std::atomic<long> g_liveObjects{0};

}  // namespace

HRESULT CoInitialize(LPVOID /*reserved*/) {
  ++t_apartmentDepth;
  return t_apartmentDepth == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  // An unbalanced call is ignored rather than driving the count negative.
  if (t_apartmentDepth > 0) --t_apartmentDepth;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // *object is already null here, so none of the refusals below leaves the caller a stale pointer.
  if (t_apartmentDepth == 0) return CO_E_NOTINITIALIZED;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // findFactory drops the lock before it returns, so CreateInstance may itself register or create
  // classes without deadlocking on the non-recursive mutex.
  IClassFactory* factory = findFactory(clsid);
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  return factory->CreateInstance(outer, riid, object);
}

namespace platform::com {

void registerInprocServer(REFCLSID clsid, IClassFactory* factory) {
  std::lock_guard<std::mutex> guard(registryLock());
  for (ServerEntry& entry : registry()) {
    // Replacing in place keeps one entry per class, which lets unregisterInprocServer stop at its
    // first match.
    if (entry.clsid == clsid) {
      entry.factory = factory;
      return;
    }
  }
  registry().push_back({clsid, factory});
}

void unregisterInprocServer(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(registryLock());
  std::vector<ServerEntry>& servers = registry();
  for (auto it = servers.begin(); it != servers.end(); ++it) {
    if (it->clsid == clsid) {
      servers.erase(it);
      return;
    }
  }
}

bool isApartmentInitialised() { return t_apartmentDepth > 0; }

CountedObject::CountedObject() { ++g_liveObjects; }

CountedObject::~CountedObject() { --g_liveObjects; }

ULONG CountedObject::addReference() { return ++references_; }

ULONG CountedObject::releaseReference() {
  // The new count is kept in a local because delete this destroys references_ before the return.
  // The atomic decrement lets just one thread see zero.
  const ULONG remaining = --references_;
  if (remaining == 0) delete this;
  return remaining;
}

long liveObjectCount() { return g_liveObjects.load(); }

}  // namespace platform::com
