/*
 * Puts a stripifier record into its starting state, clearing old statistics along with the
 * options.
 */
#include "Stripifier/StripOptions.h"

void TStripOptions::setDefaults() {
  freeInput = 0;
  cacheType = 3;
  cacheSize = 0;
  numTrials = 1;
  // Selects no output, so a caller wanting a mesh must set another type.
  outputType = 3;
  reorderVertices = 0;
  buildOpenEdges = 0;
  buildNormals = 0;
  unreadFlags[0] = 1;
  unreadFlags[1] = 0;
  unreadFlags[2] = 0;
  for (std::uint32_t& count : stripLengthCount) count = 0;
  longStrips = 0;
  longStripFaces = 0;
  numStrips = 0;
  stripFaces = 0;
  isolatedFaces = 0;
  flippedFaces = 0;
  cost = 0;
  keep32BitIndices = 0;
}
