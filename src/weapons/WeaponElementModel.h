#pragma once
// The model instance a fired element shows, from the model-object manager.
#include <cstdint>

struct ElementDrawData;

// An instance of the model type into the draw data (none for type 0, an element without a
// model); false when it cannot be made or resolved.
bool instantiateElementModel(std::uint32_t modelTypeId, ElementDrawData* d);
// Places the instance at the element (position, orientation, scale) and draws it.
void drawElementModel(ElementDrawData* d);
