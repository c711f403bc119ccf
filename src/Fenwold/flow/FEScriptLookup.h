#pragma once
// Screen and element indexes of a loaded front-end script found by script ID. A missing one
// is reported (the script author's fault, not the player's) and answers -1; every use of an
// index goes through element(), which gives null for -1, so a script without an element the
// game drives still runs.
#include <cstdint>

class CFrontEnd;
class frontendelement;

std::int32_t lookUpScreen(CFrontEnd& engine, const char* name);
std::int32_t lookUpElement(CFrontEnd& engine, std::int32_t screen, const char* name);
// Null when the engine holds no script or either index is unset.
frontendelement* scriptElement(CFrontEnd& engine, std::int32_t screen, std::int32_t element);
void setElementState(CFrontEnd& engine, std::int32_t screen, std::int32_t element, std::int32_t state);
void showElement(CFrontEnd& engine, std::int32_t screen, std::int32_t element, bool visible);
// The first line of a text element, at the text's own length.
void setElementText(CFrontEnd& engine, std::int32_t screen, std::int32_t element, const char* text);
