/*
 * Turns short text descriptions of pen strokes into one 8-bit picture holding a whole font. For
 * each entry of the stroke table, draw_title_font_picture calls render_glyph, which has
 * parse_strokes make lists of points in font units, scales them to pixels and inks the pixels
 * within the pen's radius of a line. Once the glyphs are rendered their widths are known, and the
 * picture can be sized and the cells placed. The table has to stay in character order from
 * first_glyph on, because a glyph's position in it decides its cell.
 */
#include "title_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Strokes are written in font units: y 0 is the top of a capital, 2.2 the top
// of a small letter, 6 the baseline and 7.5 the bottom of a descender; x 0 is
// the left edge. Commands:
//   M x y                      start a new stroke at (x, y)
//   L x y                      a straight line to (x, y)
//   C cx cy rx ry from to      an elliptic arc around (cx, cy), from angle `from`
//                              to angle `to` (degrees, 0 to the right, 90 down);
//                              a line leads to its start from a stroke in progress
//   N                          lift the pen: the next arc starts a stroke of its own
const char *const glyph_strokes[last_glyph - first_glyph + 1] = {
    "",                                                                      // space
    "M0 0 L0 4.1 M0 5.9 L0 6",                                               // !
    "M0 0 L0 1.7 M1.5 0 L1.5 1.7",                                           // "
    "M1.3 0.6 L0.8 5.4 M3.3 0.6 L2.8 5.4 M0 2.1 L4 2.1 M0 3.9 L4 3.9",       // #
    "C2 1.85 1.8 1.05 330 90 C2 4.05 1.9 1.05 270 515 M2 0 L2 5.9",          // $
    "M4 0 L0 6 N C0.8 0.9 0.8 0.9 0 360 N C3.2 5.1 0.8 0.9 0 360",      // %
    "M4.2 6 L1.1 2.5 C1.8 1.3 1.1 1.2 140 395 L0.8 3.6 C1.8 4.8 1.5 1.2 200 430 L4.1 3.4",  // &
    "M0 0 L0 1.7",                                                           // '
    "C2.4 3 2.4 3.7 236 124",                                                // (
    "C0 3 2.4 3.7 -56 56",                                                   // )
    "M1.6 0.3 L1.6 3.3 M0.2 1 L3 2.6 M3 1 L0.2 2.6",                         // *
    "M0 3.7 L3.6 3.7 M1.8 1.9 L1.8 5.5",                                     // +
    "M0.6 5.8 L0.6 6 L0 7.2",                                                // ,
    "M0 3.7 L2.6 3.7",                                                       // -
    "M0 5.9 L0 6",                                                           // .
    "M3.2 0 L0 6.4",                                                         // /
    "C2 3 2 3 0 360",                                                        // 0
    "M0.4 1.3 L2 0 L2 6 M0.4 6 L3.6 6",                                      // 1
    "C2 1.7 1.9 1.7 195 380 L0 6 L4 6",                                      // 2
    "C2 1.5 1.8 1.5 200 450 C2 4.5 2 1.5 270 520",                           // 3
    "M3 6 L3 0 L0 4.3 L4.2 4.3",                                             // 4
    "M3.8 0 L0.5 0 L0.2 2.9 C1.8 4.2 2 1.8 250 520",                         // 5
    "C2.2 3 2.2 3 300 180 L0 4.2 C2.1 4.2 2.1 1.8 180 540",                  // 6
    "M0 0 L4 0 L1.5 6",                                                      // 7
    "C2 1.45 1.7 1.45 90 450 C2 4.45 2 1.55 270 630",                        // 8
    "C2 1.8 2 1.8 0 360 M4 1.8 L4 3 C1.8 3 2.2 3 0 120",                     // 9
    "M0 2.7 L0 2.8 M0 5.9 L0 6",                                             // :
    "M0.6 2.7 L0.6 2.8 M0.6 5.8 L0.6 6 L0 7.2",                              // ;
    "M3.4 1.7 L0 3.7 L3.4 5.7",                                              // <
    "M0 2.8 L3.6 2.8 M0 4.6 L3.6 4.6",                                       // =
    "M0 1.7 L3.4 3.7 L0 5.7",                                                // >
    "C1.8 1.5 1.8 1.5 190 450 L1.8 4.1 M1.8 5.9 L1.8 6",                     // ?
    "C2.6 3.5 1 1.2 0 360 M3.6 2.3 L3.6 4.2 C4.3 4.2 0.7 0.8 180 0 L5 3.3 C2.6 3.3 2.4 2.9 0 -270 L3.8 6.1",  // @
    "M0 6 L2 0 L4 6 M0.7 4 L3.3 4",                                          // A
    "M0 6 L0 0 L2.5 0 C2.5 1.5 1.5 1.5 270 450 L0 3 M2.6 3 C2.6 4.5 1.5 1.5 270 450 L0 6",  // B
    "C2.2 3 2.2 3 320 40",                                                   // C
    "M0 0 L0 6 L1.5 6 C1.5 3 2.5 3 90 -90 L0 0",                             // D
    "M4 0 L0 0 L0 6 L4 6 M0 3 L3 3",                                         // E
    "M4 0 L0 0 L0 6 M0 3 L3 3",                                              // F
    "C2.2 3 2.2 3 320 0 L2.4 3",                                             // G
    "M0 0 L0 6 M4 0 L4 6 M0 3 L4 3",                                         // H
    "M0 0 L2 0 M1 0 L1 6 M0 6 L2 6",                                         // I
    "M3.5 0 L3.5 4.3 C1.75 4.3 1.75 1.7 0 180",                              // J
    "M0 0 L0 6 M3.8 0 L0 4 M1.5 2.4 L4 6",                                   // K
    "M0 0 L0 6 L3.6 6",                                                      // L
    "M0 6 L0 0 L2.5 4 L5 0 L5 6",                                            // M
    "M0 6 L0 0 L4 6 L4 0",                                                   // N
    "C2.2 3 2.2 3 0 360",                                                    // O
    "M0 6 L0 0 L2.3 0 C2.3 1.6 1.7 1.6 270 450 L0 3.2",                      // P
    "C2.2 3 2.2 3 0 360 M2.7 4.4 L4.4 6.4",                                  // Q
    "M0 6 L0 0 L2.3 0 C2.3 1.6 1.7 1.6 270 450 L0 3.2 M2.2 3.2 L4 6",        // R
    "C2 1.5 1.8 1.5 330 90 C2 4.5 2 1.5 270 515",                            // S
    "M0 0 L4 0 M2 0 L2 6",                                                   // T
    "M0 0 L0 4 C2 4 2 2 180 0 L4 0",                                         // U
    "M0 0 L2 6 L4 0",                                                        // V
    "M0 0 L1.25 6 L2.5 1.5 L3.75 6 L5 0",                                    // W
    "M0 0 L4 6 M4 0 L0 6",                                                   // X
    "M0 0 L2 3 L4 0 M2 3 L2 6",                                              // Y
    "M0 0 L4 0 L0 6 L4 6",                                                   // Z
    "M2 0 L0 0 L0 6.8 L2 6.8",                                               // [
    "M0 0 L3.2 6.4",                                                         // backslash
    "M0 0 L2 0 L2 6.8 L0 6.8",                                               // ]
    "M0 2.2 L1.7 0 L3.4 2.2",                                                // ^
    "M0 7.3 L4 7.3",                                                         // _
    "M0 0 L1 1",                                                             // `
    "C1.9 4.1 1.9 1.9 0 360 M3.8 2.2 L3.8 6",                                // a
    "M0 0 L0 6 N C1.9 4.1 1.9 1.9 0 360",                                    // b
    "C1.9 4.1 1.9 1.9 315 45",                                               // c
    "M3.8 0 L3.8 6 N C1.9 4.1 1.9 1.9 0 360",                                // d
    "M0 4.1 L3.8 4.1 C1.9 4.1 1.9 1.9 0 -315",                               // e
    "M1.2 6 L1.2 1.4 C2.5 1.4 1.3 1.3 180 300 M0 2.4 L3 2.4",                // f
    "C1.9 3.9 1.9 1.7 0 360 M3.8 2.2 L3.8 6.2 C1.9 6.2 1.9 1.3 0 150",       // g
    "M0 0 L0 6 M0 4 C1.9 4 1.9 1.8 180 360 L3.8 6",                          // h
    "M0 2.2 L0 6 M0 0.5 L0 0.6",                                             // i
    "M1.8 2.2 L1.8 6.4 C0.6 6.4 1.2 1.1 0 150 M1.8 0.5 L1.8 0.6",            // j
    "M0 0 L0 6 M3.4 2.2 L0 4.6 M1.3 3.7 L3.6 6",                             // k
    "M0 0 L0 5.1 C0.9 5.1 0.9 0.9 180 90",                                   // l
    "M0 2.2 L0 6 M0 3.8 C1.2 3.8 1.2 1.6 180 360 L2.4 6 M2.4 3.8 C3.6 3.8 1.2 1.6 180 360 L4.8 6",  // m
    "M0 2.2 L0 6 M0 4 C1.8 4 1.8 1.8 180 360 L3.6 6",                        // n
    "C1.9 4.1 1.9 1.9 0 360",                                                // o
    "M0 2.2 L0 7.5 N C1.9 4.1 1.9 1.9 0 360",                                // p
    "M3.8 2.2 L3.8 7.5 N C1.9 4.1 1.9 1.9 0 360",                            // q
    "M0 2.2 L0 6 M0 4.2 C2 4.2 2 2 180 290",                                 // r
    "C1.8 3.15 1.6 0.95 340 90 C1.8 5.05 1.8 0.95 270 520",                  // s
    "M1.2 0.6 L1.2 5.1 C2.1 5.1 0.9 0.9 180 90 L2.8 6 M0 2.4 L2.8 2.4",      // t
    "M0 2.2 L0 4.2 C1.8 4.2 1.8 1.8 180 0 M3.6 2.2 L3.6 6",                  // u
    "M0 2.2 L1.8 6 L3.6 2.2",                                                // v
    "M0 2.2 L1.2 6 L2.4 3 L3.6 6 L4.8 2.2",                                  // w
    "M0 2.2 L3.6 6 M3.6 2.2 L0 6",                                           // x
    "M0 2.2 L1.9 5.8 M3.6 2.2 L1.2 7.5",                                     // y
    "M0 2.2 L3.6 2.2 L0 6 L3.6 6",                                           // z
    "M2.4 0 L1.8 0 C1.8 0.8 0.6 0.8 270 180 L1.2 2.4 L0 3.4 L1.2 4.4 L1.2 6 C1.8 6 0.6 0.8 180 90 L2.4 6.8",  // {
    "M0 0 L0 7.4",                                                           // |
    "M0 0 L0.6 0 C0.6 0.8 0.6 0.8 270 360 L1.2 2.4 L2.4 3.4 L1.2 4.4 L1.2 6 C0.6 6 0.6 0.8 0 90 L0 6.8",  // }
    "C0.9 3.7 0.9 0.7 180 360 C2.7 3.7 0.9 0.7 180 0",                       // ~
};

// Sizes in pixels.
constexpr float unit = 4.0f;       // one font unit
// A line comes out about 5.2 pixels thick with round ends, as ink is whatever lies within this
// distance of it.
constexpr float pen = 2.6f;        // radius of the round pen
// Has to be at least about the pen radius: a stroke along the top of a capital runs at y 3.0 and
// its ink reaches up to 0.4, just inside the cell.
constexpr float top_margin = 3.0f; // from the top of a cell to the top of a capital
// With the margin and unit above, the baseline falls at 3 + 6 * 4 = 27 and the bottom of a
// descender at 3 + 7.5 * 4 = 33. Rows from 35 down are not drawn, so ink that reaches there is cut
// off.
constexpr int cell_height = 35;
// Counted into the glyph's width, so these columns belong to the cell and have colour 0, not the
// separator colour.
constexpr int letter_gap = 3;      // blank columns after a glyph
// The full width of a glyph without strokes; letter_gap is not added to it.
constexpr int space_width = 11;

// Radians in one degree, for std::cos and std::sin.
constexpr float degree = 3.14159265f / 180;

// In font units as parse_strokes returns it, in pixels once render_glyph has scaled it in place; y
// grows downwards in both.
struct Point {
  float x, y;
};
using Stroke = std::vector<Point>;

// Turns the commands of one glyph into strokes: lists of points joined by lines,
// arcs cut into short lines.
std::vector<Stroke> parse_strokes(const char *text) {
  // The last stroke in this list is the one in progress; new points are appended to it.
  std::vector<Stroke> strokes;
  std::istringstream in(text);
  char command;
  // Set by N and cleared by the next drawing command, so one N separates just the two commands
  // around it.
  bool pen_up = false;
  // Reading a char skips blanks and takes a single letter, so "L0 4" needs no space after the L.
  // Text without commands gives an empty list, which render_glyph treats as a blank.
  while (in >> command) {
    if (command == 'M' || command == 'L') {
      Point p;
      in >> p.x >> p.y;
      // An L with no stroke to continue, or after N, acts like an M.
      if (command == 'M' || strokes.empty() || pen_up) strokes.emplace_back();
      pen_up = false;
      strokes.back().push_back(p);
    } else if (command == 'N') {
      pen_up = true;
    } else if (command == 'C') {
      float cx, cy, rx, ry, from, to;
      in >> cx >> cy >> rx >> ry >> from >> to;
      // Without a lifted pen the arc joins the stroke in progress. In "M0 0 L0 4 C2 4 2 2 180 0 L4
      // 0" the arc begins at (0, 4), where the line ended, and finishes at (4, 4), where the next
      // line goes on.
      if (strokes.empty() || pen_up) strokes.emplace_back();
      pen_up = false;
      // Roughly 6 degrees a step, and at least 8 steps so that short arcs stay round: a full
      // circle gets 60, an arc of 30 degrees gets 8 instead of 5.
      const int steps = std::max(8, static_cast<int>(std::abs(to - from) / 6));
      // Both ends are included, giving steps + 1 points, so that a following line starts exactly
      // at the end of the arc.
      for (int i = 0; i <= steps; ++i) {
        // Angles are not wrapped, and their order sets the direction. 270 to 450 passes through
        // 360 and gives a bowl bulging to the right; 320 to 40 counts down through 180 and gives a
        // C open on the right.
        const float a = (from + (to - from) * i / steps) * degree;
        strokes.back().push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
      }
    } else {
      // A mistyped command stops the generator here, before a picture exists.
      std::fprintf(stderr, "make_gamegfx: unknown stroke command '%c' in \"%s\"\n", command, text);
      std::exit(1);
    }
  }
  return strokes;
}

// Finds the point of the segment nearest to p by projecting p onto the line through a and b, then
// measures the distance to it.
float distance_to_segment(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length2 = dx * dx + dy * dy;
  // A segment whose ends coincide would divide by zero; t = 0 turns it into the single point a.
  // render_glyph passes such segments for the last point of a stroke.
  float t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  // Keeps the nearest point between the ends. For a = (0, 0), b = (4, 0) and p = (6, 0), t is 1.5
  // and becomes 1, so the distance is 2 and not 0; this is what rounds the ends of a stroke.
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// One glyph as rows of pixels, 1 where the pen has been.
struct Glyph {
  // Includes the side margins and letter_gap, but not the separator column that the picture adds.
  int w = 0;
  std::vector<unsigned char> ink;  // w * cell_height
};

// Tests each pixel of the cell against the strokes, without smoothing: a pixel is either ink or
// not.
Glyph render_glyph(const char *text) {
  std::vector<Stroke> strokes = parse_strokes(text);
  Glyph g;
  if (strokes.empty()) {
    g.w = space_width;
    g.ink.assign(g.w * cell_height, 0);
    return g;
  }
  // Strokes to pixels, the leftmost point of the pen one pixel from the left.
  float min_x = 1e9f, max_x = -1e9f;
  // Only x is measured. The vertical place is the same for every glyph, which keeps them on a
  // common baseline.
  for (Stroke &s : strokes) {
    for (Point &p : s) {
      p = {p.x * unit, top_margin + p.y * unit};
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
    }
  }
  // Puts the leftmost point at x = 3.1, so that the pen's edge is at 0.5 wherever the strokes
  // started in font units.
  const float shift = pen + 0.5f - min_x;
  for (Stroke &s : strokes) {
    for (Point &p : s) p.x += shift;
  }
  // Room for the strokes, the pen on both sides and half a pixel at each edge, rounded up. A
  // single vertical line gives ceil(0 + 5.2 + 1) + 3 = 10; a glyph 4 units wide gives ceil(16 +
  // 6.2) + 3 = 26.
  g.w = static_cast<int>(std::ceil(max_x - min_x + 2 * pen + 1)) + letter_gap;
  g.ink.assign(g.w * cell_height, 0);
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < g.w; ++x) {
      // Distances are taken from the middle of the pixel, not from its corner.
      const Point centre = {x + 0.5f, y + 0.5f};
      for (const Stroke &s : strokes) {
        bool hit = false;
        for (size_t i = 0; i < s.size() && !hit; ++i) {
          // The last point is paired with itself, which keeps the index in range and lets a stroke
          // of one point still leave a round dot.
          hit = distance_to_segment(centre, s[i], s[std::min(i + 1, s.size() - 1)]) <= pen;
        }
        if (hit) {
          // One stroke is enough; where strokes cross, the ink stays 1, as it is later used as a
          // colour number.
          g.ink[y * g.w + x] = 1;
          break;
        }
      }
    }
  }
  return g;
}

}  // namespace

// Fills pal as well as returning the picture; the bitmap is newly created and the caller has to
// destroy it.
BITMAP *draw_title_font_picture(PALETTE pal) {
  constexpr int per_row = 16;
  constexpr int count = last_glyph - first_glyph + 1;
  // Rounded up: 95 characters in rows of 16 make 6 rows, the last with 15 glyphs.
  constexpr int rows = (count + per_row - 1) / per_row;
  std::vector<Glyph> glyphs;
  for (const char *strokes : glyph_strokes) glyphs.push_back(render_glyph(strokes));

  int width = 0;
  for (int row = 0; row < rows; ++row) {
    // One separator column at the left edge, then one after each glyph. The widest row sets the
    // width of the picture.
    int w = 1;
    for (int i = row * per_row; i < std::min(count, (row + 1) * per_row); ++i) w += glyphs[i].w + 1;
    width = std::max(width, w);
  }
  BITMAP *bmp = create_bitmap_ex(8, width, 1 + rows * (cell_height + 1));
  // The separators are never drawn themselves: they are what the cells leave uncovered, including
  // the space to the right of shorter rows.
  clear_to_color(bmp, 255);
  for (int i = 0; i < count; ++i) {
    int x0 = 1;
    // Adds up the glyphs before this one in the same row. For i = 18 the row starts at 16, so the
    // widths of 16 and 17 count, and y0 below is 1 + 1 * 36 = 37.
    for (int j = i - i % per_row; j < i; ++j) x0 += glyphs[j].w + 1;
    const int y0 = 1 + (i / per_row) * (cell_height + 1);
    const Glyph &g = glyphs[i];
    for (int y = 0; y < cell_height; ++y) {
      // Blank pixels have to be written too, since the background is 255 and a cell must be 0
      // where there is no ink.
      for (int x = 0; x < g.w; ++x) putpixel(bmp, x0 + x, y0 + y, g.ink[y * g.w + x]);
    }
  }

  // Allegro palette components run from 0 to 63, so colour 1 below is white and 255 is yellow; the
  // others stay black.
  for (int i = 0; i < PAL_SIZE; ++i) pal[i] = {0, 0, 0, 0};
  pal[1] = {63, 63, 63, 0};
  pal[255] = {63, 63, 0, 0};
  return bmp;
}
