// The title font: glyphs drawn with a round pen along strokes, laid out in the
// grid picture that Allegro's font grabber reads (`dat -t FONT`).
#pragma once

#include <allegro.h>

// The first and last character the font covers.
constexpr int first_glyph = 32;
constexpr int last_glyph = 126;

// An 8-bit picture with its palette: every glyph, from the space on, stands in a
// cell of colour 0 with its strokes in colour 1; colour 255 separates the cells,
// and the top-left pixel has it.
BITMAP *draw_title_font_picture(PALETTE pal);
