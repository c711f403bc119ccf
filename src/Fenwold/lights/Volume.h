#pragma once
// Volume fog: cloud parts placed many times over a square world that wraps, scrolled
// diagonally with time, turned to face the camera and faded by distance and near the
// square's edges. One module global; the world manager loads the description, level load
// reads the cloud layer, every view's frame updates and draws, level unload releases.
#include "utility/vectormath.h"

#include <cstdint>

class CIniManager;
class CModel;
class CModelInst;

// The side of the wrapping square the clouds live in.
constexpr float VOLUME_WORLD_SIZE = 76800.0f;
// Least distance between randomly placed instances of a model, and the time spent trying.
constexpr float VOLUME_MIN_SPACING = 4000.0f;
constexpr std::uint32_t VOLUME_PLACEMENT_BUDGET_MS = 10;
// Counts a description may ask for; larger ones are refused, as nothing else bounds them.
constexpr std::int32_t MAX_VOLUME_MODELS = 256;
constexpr std::int32_t MAX_VOLUME_POSITIONS = 16384;
constexpr std::uint32_t VOLUME_FILE_NAME_SIZE = 256;
constexpr std::uint32_t VOLUME_LINE_SIZE = 512;
constexpr std::uint32_t CLOUD_LAYER_SIZE = 256;

struct TVolumeModel {
  CModelInst* BaseModelInst = nullptr;  // draws every part of the record
  CModel* BaseModel = nullptr;
  std::int32_t Vertices = 0;
  Vector3* Vertex = nullptr;  // offsets of the model's parts from an instance position
  std::int32_t Instances = 0;
  Vector3* Instance = nullptr;  // instance positions, scrolled in place every frame
};

// What one cloud part comes to: whether it is drawn, its alpha and where its instance goes.
struct TCloudPartDraw {
  bool drawn = false;
  std::int32_t step = 0;   // k, 0 to 179 when drawn
  std::int32_t alpha = 0;  // 0 to 255 for fades in [0, 1]
  Vector3 place;
};

class CVolume {
 public:
  enum LoadVolumeState { LVSGlobal, LVSModel, LVSData, LVSInstances };

  CVolume() = default;
  ~CVolume() {}  // at program exit the level has already released everything
  CVolume(const CVolume&) = delete;
  CVolume& operator=(const CVolume&) = delete;

  // Binds the description's file name to VOLUMEMODELS / VolumeData.
  void ReadSettings(CIniManager* iniManager);
  // Parses the description file; an empty name or a file that does not open leaves no fog.
  void Load();
  // Reads "<currentworldpath>models\volumefog\cloudlevel.tga" into the cloud layer and
  // starts the clock of the scroll.
  void LoadCloudLayer();
  // Scrolls every instance by the time since the last call, then fades and draws its parts.
  void Update();
  // Frees every model, instance and array; Models and the last update time become 0.
  void Release();
  // Draws one cloud part at point with a fade in [0, 1].
  void DrawCloudPart(const Vector3& point, const Vector3& forward, const Vector3& camera, float fade);

  // The per-part rule of DrawCloudPart, without the drawing.
  static TCloudPartDraw CloudPartPlacement(const Vector3& point, const Vector3& forward, const Vector3& camera,
                                           float fade);
  // The fade of an instance at P seen from camera, or a negative value when it is too far to draw.
  static float InstanceFade(const Vector3& P, const Vector3& camera);
  // P scrolled by dt milliseconds and wrapped back into the square.
  static void Scroll(Vector3& P, std::uint32_t dt);

  char FileName[VOLUME_FILE_NAME_SIZE] = {};
  std::int32_t Models = 0;
  TVolumeModel* Model = nullptr;
  std::uint32_t LastUpdateTime = 0;
  std::uint8_t CloudLayer[CLOUD_LAYER_SIZE][CLOUD_LAYER_SIZE] = {};

 private:
  void ParseLine(char* line);
  void PlaceRandom(TVolumeModel& record, std::int32_t count, const float bounds[6]);

  // Parser state, live during Load.
  LoadVolumeState State = LVSGlobal;
  std::int32_t CurrentModel = -1;
  std::int32_t CurrentVertex = 0;
  std::int32_t CurrentInstance = 0;
  bool DataProcessed = false;
  bool InstanceProcessed = false;
  bool StopParsing = false;
  // The record whose instance DrawCloudPart places.
  std::int32_t CurrentDrawModel = -1;
  // The "CloudPart" material whose colour carries each part's alpha.
  std::uint32_t CloudPartBlock = 0xFFFFFFFF;
};

// The level's volume fog.
extern CVolume Volume;
// Releases the fog and clears its settings and cloud layer (test fixtures).
void resetVolume();
