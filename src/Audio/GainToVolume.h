#pragma once
// Linear gain to a DirectSound volume in hundredths of a decibel: 1.0 and above (and NaN)
// give 0, 0 and below give -10000, otherwise trunc(log10(g) x 3321.928) in double
// precision with the factor held as a float (each halving lowers the volume by about 10 dB). Very small gains give values
// below -10000, which callers limit before they hand them to a buffer.
#include <cstdint>

std::int32_t gainToVolume(float gain);

// A volume that SetVolume accepts: -10000 to 0.
std::int32_t limitVolume(std::int32_t volume);
