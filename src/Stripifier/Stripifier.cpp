/*
 * Links a mesh's triangles across shared edges, walks them greedily into strips and replaces the
 * mesh with the result. stripify checks the input, makes the trial runs, then repeats the cheapest
 * from its seed as the final run. Within a run, edges are sorted so that partners lie side by
 * side, neighbours are linked and strips grown before the output is written. Placing a face
 * removes its links, so neighbour counts tell what is still free. Work arrays, seed and report
 * record belong to the instance, so calls on it must not overlap.
 */
#include "Stripifier/Stripifier.h"

#include "Stripifier/MeshIndices.h"
#include "utility/Assert.h"

#include <cstdlib>
#include <cstring>

CStripifier theStripifier;

void resetStripifier() { theStripifier.reset(); }

namespace {

constexpr std::uint32_t START_SEED = 0x7A98D9EDu;

// The row order must follow StripReportCode, whose values index this table.
const char REPORT_TEXTS[6][128] = {
    "Model contains flipped faces",
    "Model contains unconnected faces",
    "Model contains duplicate faces",
    "Model contains degenerate faces",
    "Model contains unused vertices",
    "Too many indices for 16-bit. Switching to 32-bit indices",
};

// The index data is read in place at either width, so that the caller's record keeps its
// own data whatever the width.
struct IndexReader {
  const void* data;
  std::uint32_t size;
  // Any size other than 2 is read as 32-bit, so readableMesh settles the size before it builds a
  // reader.
  std::uint32_t operator[](std::uint32_t i) const {
    return size == 2 ? static_cast<const std::uint16_t*>(data)[i] : static_cast<const std::uint32_t*>(data)[i];
  }
};

// A mesh the run can read without leaving its data: a known index size, data present
// where counts say so, and every index naming a vertex.
bool readableMesh(const TMD& mesh) {
  const TMD* MeshData = &mesh;
  if (MeshData->IndexSize != 2 && MeshData->IndexSize != 4) {
    ASSERTMSG(MeshData->IndexSize == 2, "Invalid indexsize");
    ASSERTMSG(MeshData->IndexSize == 4, "Input indices are not a valid size");
    return false;
  }
  if (mesh.Indices != 0 && mesh.IndexData == nullptr) return false;
  if (std::size_t(mesh.Vertices) * mesh.VertexSize != 0 && mesh.VertexData == nullptr) return false;
  const IndexReader index{mesh.IndexData, mesh.IndexSize};
  // buildSortedEdges uses vertex numbers as subscripts into counters sized from Vertices, so
  // larger numbers must be stopped here.
  for (std::uint32_t i = 0; i < mesh.Indices; ++i)
    if (index[i] >= mesh.Vertices) return false;
  return true;
}

}  // namespace

const char* stripReportText(std::uint32_t code) { return code < 6 ? REPORT_TEXTS[code] : ""; }

void CStripifier::reset() {
  m_callback = nullptr;
  m_report = {};
  m_faces.clear();
  m_edges.clear();
  m_order.clear();
  m_queue.clear();
  m_queueHead = 0;
  m_batch = false;
  for (bool& reported : m_reported) reported = false;
  m_plainPick = false;
  m_trialObserver = nullptr;
  m_trialContext = nullptr;
}

// Cancel is cleared once for the series: set during one mesh, it still holds for the later ones,
// which then make no trial beyond their first.
void CStripifier::beginBatch() {
  m_batch = true;
  for (bool& reported : m_reported) reported = false;
  m_report.cancel = 0;
}

void CStripifier::endBatch() { m_batch = false; }

// The callback gets the same m_report record each time, so its contents last only until the next
// report. cancel is left as the callback wrote it.
void CStripifier::report(std::uint32_t code) {
  if (m_callback == nullptr) return;
  m_report.code = code;
  m_report.kind = 0;
  m_report.text = stripReportText(code);
  m_callback(&m_report);
}

// code must be below 4, the size of m_reported. The callback is tested first, so a defect met
// without one stays unmarked and can still be reported later in the batch.
void CStripifier::reportOnce(std::uint32_t code) {
  if (m_callback == nullptr || m_reported[code]) return;
  m_reported[code] = true;
  report(code);
}

bool CStripifier::stripify(TMD& mesh, TStripOptions& options, StripReportCallback callback) {
  // Outside a batch every call is a series of its own.
  if (!m_batch) {
    for (bool& reported : m_reported) reported = false;
    m_report.cancel = 0;
  }
  if (!readableMesh(mesh)) return false;

  // Restarting the seed keeps the random picks independent of meshes processed earlier.
  m_seed = START_SEED;
  m_numTrials = options.outputType == 1 ? 1 : options.numTrials;
  m_placementsTotal = 0;
  // run adds to the counters in options. Each run starts from this copy, or the statistics of
  // several runs would pile up.
  const TStripOptions given = options;

  if (m_numTrials != 1) {
    // Only a cost below 1000000 can win. If no trial gets there, or numTrials is 0, the final run
    // starts from seed 0xFFFFFFFF.
    std::uint32_t bestCost = 1000000, bestSeed = 0xFFFFFFFFu;
    for (std::uint32_t t = 0; t < m_numTrials; ++t) {
      // Cancel is tested between trials only: the first trial is completed and the final run still
      // follows, so the caller gets a result.
      if (t > 0 && m_report.cancel) break;
      options = given;
      // Saved before the run, because the start picks advance m_seed.
      const std::uint32_t trialSeed = m_seed;
      TMD trial;
      run(mesh, trial, options, callback, false);
      if (m_trialObserver != nullptr) m_trialObserver(m_trialContext, t, trial, options.cost);
      trial.FreeData();
      // Strictly cheaper: of equal trials the earliest stays.
      if (options.cost < bestCost) {
        bestCost = options.cost;
        bestSeed = trialSeed;
      }
    }
    // The random sequence is not restarted between trials, so the best trial's
    // starting seed reproduces it exactly.
    m_seed = bestSeed;
  }

  options = given;
  TMD output;
  m_adoptVertices = options.freeInput != 0;
  const bool result = run(mesh, output, options, callback, true);
  m_adoptVertices = false;
  // An adopted vertex block is the output's now: the input must not free it.
  if (output.VertexData != nullptr && output.VertexData == mesh.VertexData) mesh.VertexData = nullptr;
  if (options.outputType > 2) {
    // Nothing was produced: the caller's record keeps its data.
    output.FreeData();
    return result;
  }
  if (options.reorderVertices) reorderVertices(output);
  // An adopted vertex block has already been taken out of mesh here. Without freeInput the old
  // blocks stay allocated while the pointers are overwritten below, so their owner needs its own
  // copy of them.
  if (options.freeInput) mesh.FreeData();
  // This goes through report because code 5 lies outside m_reported.
  if (!options.keep32BitIndices && !indicesTo16(output)) report(STRIP_TOO_MANY_INDICES);

  mesh.Type = output.Type;
  mesh.Vertices = output.Vertices;
  mesh.VertexSize = output.VertexSize;
  mesh.Indices = output.Indices;
  mesh.FVF = output.FVF;
  mesh.VertexData = output.VertexData;
  mesh.IndexSize = output.IndexSize;
  mesh.IndexData = output.IndexData;
  mesh.numDegen = output.numDegen;
  return result;
}

// Trials and the final run share one path, which is what lets a seed reproduce a trial; final only
// adds the optional open-edge and normal lines.
bool CStripifier::run(const TMD& mesh, TMD& output, TStripOptions& options, StripReportCallback callback,
                      bool final) {
  m_callback = callback;
  m_cacheType = options.cacheType;
  m_cacheSize = options.cacheSize;

  buildFaces(mesh);
  buildSortedEdges(mesh.Vertices);
  if (final) {
    if (options.buildOpenEdges) buildOpenEdgeLines(mesh, options);
    if (options.buildNormals) buildNormalLines(mesh, options);
  }
  linkNeighbours();
  m_edges.clear();  // the arrays keep their capacity: fresh pages cost more than the work

  const auto faceCount = static_cast<std::uint32_t>(m_faces.size());
  // Counted before any strip grows, since placing faces clears links and would make connected
  // faces look isolated.
  std::uint32_t isolated = 0;
  for (TStripFace& face : m_faces) {
    if (face.neighbourCount == 0) {
      face.isolated = 1;
      ++isolated;
    }
  }
  options.isolatedFaces = isolated;
  options.flippedFaces = m_flippedCount;

  m_order.assign(faceCount, 0);
  // Faces that start a strip keep STRIP_NONE here.
  m_reachedFrom.assign(faceCount, STRIP_NONE);
  m_reachedBy.assign(faceCount, 0);
  m_placed = 0;
  m_queue.clear();
  m_queueHead = 0;
  m_lastProgress = 0;
  // One percent of the faces, but at least 100: 25000 faces give a step of 250, 5000 faces give
  // 100.
  m_progressStep = faceCount / 100 > 100 ? faceCount / 100 : 100;
  if (!m_plainPick) {
    m_buckets.reset(faceCount);
    for (std::uint32_t f = 0; f < faceCount; ++f) m_buckets.insert(f, m_faces[f].neighbourCount);
  }

  while (m_placed < faceCount) {
    std::uint32_t start = STRIP_NONE;
    // Side branches left by earlier strips come first, oldest first. Some were placed after being
    // queued and are skipped; once a free one is found, the rest are dropped.
    while (m_queueHead < m_queue.size()) {
      const std::uint32_t f = m_queue[m_queueHead++];
      if (!m_faces[f].used) {
        start = f;
        break;
      }
    }
    if (start != STRIP_NONE) {
      m_queue.clear();
      m_queueHead = 0;
    } else {
      start = pickStartFace();
    }

    TStripFace& first = m_faces[start];
    if (first.neighbourCount == 0) {
      ++options.stripLengthCount[1];
      ++options.numStrips;
      ++options.stripFaces;
      first.stripStart = 1;
      addFaceToStrip(start);
      // Only the first placement proves a face unconnected in the mesh itself; later a count of 0
      // may just mean that its neighbours are already placed.
      if (m_placed == 1) reportOnce(STRIP_UNCONNECTED_FACES);
      continue;
    }

    NextFaces next;
    // Only a start face can have three free links, as a continuing face has lost the one to its
    // predecessor. The strip leaves over edge 1, and edge 0 is queued as the branch.
    if (first.neighbourCount == 3)
      next = {first.neighbour[1], first.neighbour[0], 1};
    else
      next = findNextFaces(start);
    first.stripStart = 1;
    addFaceToStrip(start);
    m_stripLength = 1;
    while (m_placed < faceCount) {
      if (next.next == STRIP_NONE || atStripLimit(options)) break;
      if (next.alternative != STRIP_NONE) m_queue.push_back(next.alternative);
      const std::uint32_t current = next.next;
      // The previous face was the last one placed, so it is the newest entry of m_order; slot is
      // the edge of that face.
      m_reachedFrom[current] = m_order[m_placed - 1];
      m_reachedBy[current] = static_cast<std::uint8_t>(next.slot);
      // The successor must be looked up before addFaceToStrip, which clears this face's links.
      next = findNextFaces(current);
      addFaceToStrip(current);
      ++m_stripLength;
    }
    recordStrip(options, m_stripLength);
  }
  m_queue.clear();
  m_queueHead = 0;

  switch (options.outputType) {
    case 0:
      outputSingleStrip(mesh, output, options);
      output.FVF = mesh.FVF;
      break;
    case 1:
      outputList(mesh, output);
      output.FVF = mesh.FVF;
      break;
    case 2:
      outputColouredList(mesh, output, options);
      break;
    default:
      break;
  }
  m_faces.clear();
  m_order.clear();
  m_reachedFrom.clear();
  m_reachedBy.clear();
  // Corners are held as 32-bit numbers during the run; stripify narrows them afterwards unless
  // keep32BitIndices is set.
  output.IndexSize = 4;
  return true;
}

void CStripifier::recordStrip(TStripOptions& options, std::uint32_t length) {
  // Lengths up to 20 have a counter each. A strip of 21 adds 1 to longStrips and 21 to
  // longStripFaces.
  if (length <= 20) {
    ++options.stripLengthCount[length];
  } else {
    ++options.longStrips;
    options.longStripFaces += length;
  }
  ++options.numStrips;
  options.stripFaces += length;
}

void CStripifier::buildFaces(const TMD& mesh) {
  m_faces.clear();
  const IndexReader index{mesh.IndexData, mesh.IndexSize};
  // A face with two equal corners covers nothing; linked to itself across its two equal
  // edges it would break the neighbour counts, so it is dropped for every input type.
  bool degenerate = false;
  auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (a == b || b == c || a == c) {
      degenerate = true;
      return;
    }
    TStripFace face = {};
    face.vertex[0] = a;
    face.vertex[1] = b;
    face.vertex[2] = c;
    face.neighbour[0] = face.neighbour[1] = face.neighbour[2] = STRIP_NONE;
    m_faces.push_back(face);
  };
  // Strips and fans of fewer than 3 indices hold no triangle.
  const std::uint32_t n = mesh.Indices;
  switch (mesh.Type) {
    case 0:
      m_faces.reserve(n / 3);
      for (std::uint32_t i = 0; i + 2 < n; i += 3) add(index[i], index[i + 1], index[i + 2]);
      break;
    case 1:
      m_faces.reserve(n);
      for (std::uint32_t i = 0; i + 2 < n; ++i) {
        // Winding alternates along a strip, so odd triangles swap their first two corners: indices
        // 0 1 2 3 give (0,1,2) and (2,1,3). Parity follows i, so dropped degenerate triangles do
        // not upset it.
        if (i & 1)
          add(index[i + 1], index[i], index[i + 2]);
        else
          add(index[i], index[i + 1], index[i + 2]);
      }
      break;
    case 2:
      ASSERTMSG(false, "WHY ARE YOU USING FANS???");
      m_faces.reserve(n);
      for (std::uint32_t i = 0; i + 2 < n; ++i) add(index[0], index[i + 1], index[i + 2]);
      break;
    default:
      break;
  }
  if (degenerate) reportOnce(STRIP_DEGENERATE_FACES);
}

namespace {

// Face (5,2,7) gives edge 0 as lo 2, hi 5, reversed, and edge 1 as lo 2, hi 7, not reversed.
// Neighbours with matching winding run along their shared edge in opposite directions, so their
// reversed flags differ.
TStripEdge edgeOf(const TStripFace& face, std::uint32_t f, std::uint32_t k) {
  const std::uint32_t from = face.vertex[k], to = face.vertex[k == 2 ? 0 : k + 1];
  TStripEdge edge;
  edge.lo = from < to ? from : to;
  edge.hi = from < to ? to : from;
  edge.face = f;
  edge.slot = static_cast<std::uint8_t>(k);
  edge.reversed = from >= to;
  return edge;
}

}  // namespace

void CStripifier::buildEdges() {
  const auto faceCount = static_cast<std::uint32_t>(m_faces.size());
  m_edges.resize(std::size_t(faceCount) * 3);
  TStripEdge* edge = m_edges.data();
  for (std::uint32_t f = 0; f < faceCount; ++f)
    for (std::uint32_t k = 0; k < 3; ++k) *edge++ = edgeOf(m_faces[f], f, k);
}

// The order of a stable radix sort on the 8-byte key (lo, hi). Over few vertices a
// counting sort on hi, the edges made straight into their places, followed by an insertion
// sort on lo within each (short) group gives it without a pass over an unsorted copy.
void CStripifier::buildSortedEdges(std::uint32_t vertices) {
  const auto faceCount = static_cast<std::uint32_t>(m_faces.size());
  const std::size_t count = std::size_t(faceCount) * 3;
  // Counters for far more vertices than edges would cost more than they save. With 10 faces the
  // limit is 4 * 30 + 1024 = 1144 vertices.
  if (std::size_t(vertices) > 4 * count + 1024) {
    buildEdges();
    auto* records = static_cast<TStripEdge*>(std::malloc(count * sizeof(TStripEdge) + 1));
    if (count != 0) std::memcpy(records, m_edges.data(), count * sizeof(TStripEdge));
    // The sort may hand back another block, so the returned pointer is the one to read and free.
    records = static_cast<TStripEdge*>(radixSortRecords(records, sizeof(TStripEdge), count, 0, 8));
    if (count != 0) std::memcpy(m_edges.data(), records, count * sizeof(TStripEdge));
    std::free(records);
    return;
  }
  std::vector<std::uint32_t>& start = m_edgeStart;
  start.assign(std::size_t(vertices) + 1, 0);
  for (const TStripFace& face : m_faces) {
    const std::uint32_t a = face.vertex[0], b = face.vertex[1], c = face.vertex[2];
    ++start[a > b ? a : b];
    ++start[b > c ? b : c];
    ++start[c > a ? c : a];
  }
  std::uint32_t sum = 0;
  // Turns counts into first positions, which then serve as write cursors. One face (0,1,2) over 3
  // vertices counts 0 1 2 0 and becomes 0 0 1 3.
  for (std::uint32_t& s : start) {
    const std::uint32_t n = s;
    s = sum;
    sum += n;
  }
  std::vector<TStripEdge>& sorted = m_edges;
  sorted.resize(count);
  for (std::uint32_t f = 0; f < faceCount; ++f)
    for (std::uint32_t k = 0; k < 3; ++k) {
      const TStripEdge edge = edgeOf(m_faces[f], f, k);
      sorted[start[edge.hi]++] = edge;
    }
  for (std::size_t groupStart = 0; groupStart < count;) {
    std::size_t groupEnd = groupStart + 1;
    while (groupEnd < count && sorted[groupEnd].hi == sorted[groupStart].hi) ++groupEnd;
    for (std::size_t i = groupStart + 1; i < groupEnd; ++i) {
      const TStripEdge moving = sorted[i];
      std::size_t j = i;
      // The strict comparison keeps equal edges in face order, matching the stable radix sort.
      for (; j > groupStart && sorted[j - 1].lo > moving.lo; --j) sorted[j] = sorted[j - 1];
      sorted[j] = moving;
    }
    groupStart = groupEnd;
  }
}

void CStripifier::linkNeighbours() {
  m_flippedCount = 0;
  const std::size_t count = m_edges.size();
  for (std::size_t i = 0; i + 1 < count;) {
    const TStripEdge& e = m_edges[i];
    const TStripEdge& g = m_edges[i + 1];
    if (e.lo != g.lo || e.hi != g.hi) {
      ++i;
      continue;
    }
    TStripFace& a = m_faces[e.face];
    TStripFace& b = m_faces[g.face];
    // Opposite directions make a pair, and both edges are used up. A third face on the same edge
    // finds no partner here and stays unlinked across it.
    if (e.reversed != g.reversed) {
      a.neighbour[e.slot] = g.face;
      b.neighbour[g.slot] = e.face;
      ++a.neighbourCount;
      ++b.neighbourCount;
      i += 2;
    } else {
      reportOnce(STRIP_FLIPPED_FACES);
      for (TStripFace* face : {&a, &b}) {
        if (!face->flipped) {
          face->flipped = 1;
          ++m_flippedCount;
        }
      }
      // Advances by one only, so the second edge can still pair with the next: directions 0, 0, 1
      // flag the first two faces and link the last two.
      ++i;
    }
  }
}

CStripifier::NextFaces CStripifier::findNextFaces(std::uint32_t face) const {
  const TStripFace& f = m_faces[face];
  if (f.neighbourCount == 0) return {STRIP_NONE, STRIP_NONE, 0};
  if (f.neighbourCount == 1) {
    for (std::uint32_t k = 0; k < 3; ++k)
      if (f.neighbour[k] != STRIP_NONE) return {f.neighbour[k], STRIP_NONE, k};
  }
  std::uint32_t empty = 0;
  while (empty < 3 && f.neighbour[empty] != STRIP_NONE) ++empty;
  // With two links left, the walk takes the edge before the empty one and offers the edge after it
  // as the branch: empty slot 0 gives next over edge 2, alternative over edge 1.
  return {f.neighbour[(empty + 2) % 3], f.neighbour[(empty + 1) % 3], (empty + 2) % 3};
}

void CStripifier::addFaceToStrip(std::uint32_t face) {
  m_order[m_placed++] = face;
  ++m_placementsTotal;
  const auto faceCount = static_cast<std::uint32_t>(m_faces.size());
  if (m_placed > m_lastProgress + m_progressStep || m_placed == faceCount) {
    if (m_callback != nullptr) {
      m_report.kind = 1;
      float progress = static_cast<float>(m_placementsTotal);
      // The final run counts as one more trial: with 3 trials of 1000 faces, 2000 placements show
      // as 500 of 1000.
      if (m_numTrials != 1) progress /= static_cast<float>(m_numTrials + 1);
      m_report.progress = progress;
      m_report.faceCount = faceCount;
      m_callback(&m_report);
    }
    m_lastProgress = m_placed;
  }

  TStripFace& f = m_faces[face];
  // The bucket is found by the current count, so removal must precede the loop that lowers it.
  if (!m_plainPick) m_buckets.remove(face, f.neighbourCount);
  for (std::uint32_t& link : f.neighbour) {
    if (link == STRIP_NONE) continue;
    TStripFace& n = m_faces[link];
    // Two faces can share several edges. Each link clears just one back entry, which keeps both
    // counts in step with their links.
    for (std::uint32_t& back : n.neighbour) {
      if (back == face) {
        back = STRIP_NONE;
        break;
      }
    }
    if (!m_plainPick) m_buckets.move(link, n.neighbourCount, n.neighbourCount - 1);
    --n.neighbourCount;
    link = STRIP_NONE;
    --f.neighbourCount;
  }
  f.used = 1;
}

// cacheType 2 means no limit. Otherwise a strip ends at m_cacheSize faces, and sizes 0 and 1 both
// give single-face strips.
bool CStripifier::atStripLimit(const TStripOptions&) const {
  if (m_cacheType == 2) return false;
  return m_stripLength >= m_cacheSize;
}

// Unsigned arithmetic wraps at 32 bits by design of the sequence. The whole state stays in m_seed,
// and the result is its upper half, 0 to 65535.
std::uint32_t CStripifier::nextRandom() {
  const std::uint32_t x = m_seed * 38787u + 1437765122u;
  m_seed = (x >> 4) ^ (x << 3);
  return m_seed >> 16;
}

// Needs at least one unplaced face, which run's loop condition ensures. Both pick modes draw
// exactly one random number, so switching modes does not shift the sequence.
std::uint32_t CStripifier::pickStartFace() {
  std::uint32_t sizes[4];
  if (m_plainPick) {
    for (std::vector<std::uint32_t>& bucket : m_plainBuckets) bucket.clear();
    for (std::uint32_t f = 0; f < m_faces.size(); ++f)
      if (!m_faces[f].used) m_plainBuckets[m_faces[f].neighbourCount].push_back(f);
    for (std::uint32_t b = 0; b < 4; ++b) sizes[b] = static_cast<std::uint32_t>(m_plainBuckets[b].size());
  } else {
    for (std::uint32_t b = 0; b < 4; ++b) sizes[b] = m_buckets.count(b);
  }
  const StartFaceChoice choice = chooseStartBucket(sizes, nextRandom());
  return m_plainPick ? m_plainBuckets[choice.bucket][choice.rank] : m_buckets.faceAt(choice.bucket, choice.rank);
}
