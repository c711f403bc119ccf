#pragma once
// The source filter AddSourceFilter makes for a movie file: one output pin per stream
// it can decode, "Video" (offered as bottom-up RGB24 of the movie's size) before "Audio".
#include "platform/com/ComObject.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/VideoDecoder.h"

#include <memory>
#include <string>

namespace platform::dshow {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

class MovieSource;

class SourcePin final : public IPin {
 public:
  enum class Kind { Video, Audio };
  SourcePin(MovieSource* owner, Kind kind) : owner_(owner), kind_(kind) {}
  ~SourcePin() { Disconnect(); }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }  // an output pin
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override;

  Kind kind() const { return kind_; }
  MovieSource* owner() const { return owner_; }
  // The graph connects this pin: to an input pin, or to the sound output (null).
  void setConnection(IPin* input);
  bool isConnected() const { return connected_ != nullptr || toSoundOutput_; }

 private:
  MovieSource* owner_;
  Kind kind_;
  IPin* connected_ = nullptr;
  bool toSoundOutput_ = false;
};

class MovieSource final : public IBaseFilter, public com::CountedObject {
 public:
  MovieSource(std::string hostPath, const MovieInfo& info);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }

  const std::string& hostPath() const { return path_; }
  const MovieInfo& info() const { return info_; }
  // The RGB24 type the video pin offers.
  AM_MEDIA_TYPE videoType(VIDEOINFOHEADER* format) const;
  // Drops the connections of both pins (they hold the filters at either end).
  void disconnectAll();

 private:
  ~MovieSource() override;
  std::string path_;
  MovieInfo info_;
  std::unique_ptr<SourcePin> video_, audio_;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace platform::dshow
