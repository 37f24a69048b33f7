// Fading the screen to black.
#pragma once

#include <vector>

// The alpha values of the fade's steps: 255 - speed down to above 0 by speed; a speed
// of 0 or less means 16.
std::vector<int> fade_alphas(int speed);

// Allegro's own fade_out fades the palette; this one blends the screen in true colour.
namespace tessora {

// Blends a copy of the screen over black once per alpha value, one step per retrace.
void fade_out(int speed);

}  // namespace tessora
