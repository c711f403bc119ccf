#pragma once
// Turns the triangles of one mesh into a single triangle strip joined with degenerate
// triangles, or into a reordered triangle list. Strips grow greedily across shared edges
// from start faces picked at random among those with the fewest free neighbours; several
// trial runs can be made and the cheapest one's random sequence is kept. Mesh defects and
// progress go to an optional callback.
//
//   TStripOptions options;
//   options.cacheType = 2;  // unlimited strips
//   options.outputType = 0;  // one strip
//   theStripifier.stripify(mesh, options, nullptr);
#include "MatCore8/TMD.h"
#include "Stripifier/StartFaceBuckets.h"
#include "Stripifier/StripOptions.h"

#include <cstdint>
#include <vector>

constexpr std::uint32_t STRIP_NONE = 0xFFFFFFFFu;

struct TStripFace {
  std::uint32_t vertex[3];
  std::uint32_t neighbour[3];  // the face across edge k (corner k to corner (k + 1) mod 3)
  std::uint32_t neighbourCount;  // links still present
  std::uint8_t used, stripStart, isolated, flipped;
};

struct TStripEdge {
  std::uint32_t lo, hi;  // the smaller and the larger vertex number; the sort key
  std::uint32_t face;
  std::uint8_t slot;  // edge number 0..2 in the face
  std::uint8_t reversed;  // the first corner's vertex number is the larger or equal one
};  // 16 bytes: the edge sort moves three per face

enum StripReportCode : std::uint32_t {
  STRIP_FLIPPED_FACES = 0,
  STRIP_UNCONNECTED_FACES = 1,
  STRIP_DUPLICATE_FACES = 2,
  STRIP_DEGENERATE_FACES = 3,
  STRIP_UNUSED_VERTICES = 4,
  STRIP_TOO_MANY_INDICES = 5,
};

struct TStripReport {
  std::uint32_t code;
  std::uint32_t kind;  // 0 message, 1 progress
  const char* text;
  float progress;  // progress / faceCount is the fraction done
  std::uint32_t faceCount;
  std::uint8_t cancel;  // set by the callback to stop further trials
};

using StripReportCallback = void (*)(TStripReport* report);

// The text of a report code (0 to 5); an empty text for any other code.
const char* stripReportText(std::uint32_t code);

class CStripifier {
 public:
  // Turns mesh into a strip or list as options say and replaces the mesh's fields from
  // Type to numDegen with the result. False, with the mesh left as it was, for index
  // sizes other than 2 or 4, missing data or an index at or above Vertices. An
  // outputType outside 0..2 only fills the statistics.
  bool stripify(TMD& mesh, TStripOptions& options, StripReportCallback callback);
  // Bracket a series of meshes so that each defect is reported once for the series.
  void beginBatch();
  void endBatch();

  // Test hook: picks start faces by scanning every face, as the reference for the
  // incremental buckets.
  void setPlainStartFacePick(bool plain) { m_plainPick = plain; }
  // Test hook: sees every trial's output and cost before the output is freed.
  using TrialObserver = void (*)(void* context, std::uint32_t trial, const TMD& output, std::uint32_t cost);
  void setTrialObserver(TrialObserver observer, void* context) {
    m_trialObserver = observer;
    m_trialContext = context;
  }
  // Back to the state of program start.
  void reset();

 private:
  struct PairSlots {
    std::uint32_t a, b;
  };
  struct NextFaces {
    std::uint32_t next, alternative;
    std::uint32_t slot;  // the edge of the current face that leads to next
  };

  bool run(const TMD& mesh, TMD& output, TStripOptions& options, StripReportCallback callback, bool final);
  void buildFaces(const TMD& mesh);
  void buildEdges();
  // The edges of every face ordered by hi, then lo, equal edges in face order.
  void buildSortedEdges(std::uint32_t vertices);
  void linkNeighbours();
  void buildOpenEdgeLines(const TMD& mesh, TStripOptions& options);
  void buildNormalLines(const TMD& mesh, TStripOptions& options);
  NextFaces findNextFaces(std::uint32_t face) const;
  void addFaceToStrip(std::uint32_t face);
  bool atStripLimit(const TStripOptions& options) const;
  std::uint32_t pickStartFace();
  std::uint32_t nextRandom();
  void recordStrip(TStripOptions& options, std::uint32_t length);
  void outputSingleStrip(const TMD& mesh, TMD& output, TStripOptions& options);
  void outputList(const TMD& mesh, TMD& output);
  void outputColouredList(const TMD& mesh, TMD& output, TStripOptions& options);
  PairSlots sharedEdge(std::uint32_t a, std::uint32_t b);
  PairSlots stripLink(std::uint32_t a, std::uint32_t b) const;
  void report(std::uint32_t code);
  void reportOnce(std::uint32_t code);

  StripReportCallback m_callback = nullptr;
  TStripReport m_report = {};
  std::vector<TStripFace> m_faces;
  std::vector<TStripEdge> m_edges;
  std::vector<std::uint32_t> m_edgeStart;
  std::vector<std::uint32_t> m_stream;  // scratch of the single strip's indices
  // The final run of a call that frees its input hands the input's vertex block to the
  // output rather than a copy of it.
  bool m_adoptVertices = false;
  std::uint32_t m_lastProgress = 0, m_progressStep = 100;
  std::vector<std::uint32_t> m_order;
  // For each face continuing a strip: the face it was reached from and that face's edge.
  std::vector<std::uint32_t> m_reachedFrom;
  std::vector<std::uint8_t> m_reachedBy;
  std::uint32_t m_placed = 0;
  std::uint64_t m_placementsTotal = 0;
  std::uint32_t m_numTrials = 1;
  std::vector<std::uint32_t> m_queue;  // pending start faces; m_queueHead is the next to pop
  std::size_t m_queueHead = 0;
  std::uint32_t m_stripLength = 0;
  bool m_batch = false;
  bool m_reported[4] = {};
  std::uint32_t m_flippedCount = 0;
  StartFaceBuckets m_buckets;
  std::vector<std::uint32_t> m_plainBuckets[4];
  std::uint32_t m_seed = 0;
  bool m_plainPick = false;
  TrialObserver m_trialObserver = nullptr;
  void* m_trialContext = nullptr;
  std::uint32_t m_cacheType = 0, m_cacheSize = 0;
};

extern CStripifier theStripifier;
// Back to program start: the batch ended, nothing reported, the normal start-face pick.
void resetStripifier();
