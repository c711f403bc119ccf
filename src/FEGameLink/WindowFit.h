#pragma once
// The size a game window may take on this screen. A window whose frame and title bar reach
// past the part of the screen windows may cover loses its bottom rows (the HUD's lower
// panel) and its right columns; such a size steps down to the graphics classes' smaller
// sizes, 640 x 480 at the least. Full screen needs no stepping: the display changes mode.
#include <cstdint>

// Whether a window of this client size, with its frame, fits the screen. Without a screen to
// ask, anything fits.
bool windowFitsScreen(std::uint32_t width, std::uint32_t height);

// Steps width x height down, when its window does not fit, to the largest smaller size of the
// graphics classes whose window does; true when it changed the size.
bool stepWindowDownToFit(std::uint32_t* width, std::uint32_t* height);
