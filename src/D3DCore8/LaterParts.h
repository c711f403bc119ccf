#pragma once
// STAND-INS for the render-core pieces that the device wrapper calls but that are built
// later: display lists with their vertex lists, the per-scene stores and sorted objects
// of the drawing code. Each does what the device wrapper can rely on
// with none of them present (there is nothing to release or restore), and notes the
// call so that the order in which the wrapper makes them can be checked. When a piece
// lands, its stand-in here is replaced by the call into it.
#include <cstdint>
#include <string>
#include <vector>

namespace laterparts {

void deleteDisplayLists();          // every display list with its vertex lists
void releaseVertexListBuffers();    // default-pool buffers of the vertex lists
void restoreVertexListBuffers();    // new buffers, refilled from their restore copies
// The per-scene stores of the drawing code (delayed objects, matrices, material sets,
// shader constants), emptied at each scene start; the delayed objects drawn far to near.
void clearSceneStores();
void drawSortedObjects();

// The stand-ins called so far, by name, oldest first.
std::vector<std::string>& calls();

}  // namespace laterparts
