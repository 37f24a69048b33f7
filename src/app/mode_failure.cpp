/*
 * Turns the library's error text into the three lines of an alert. The text is first exchanged for
 * a plainer sentence or kept as it is, then each "&" is doubled, and only then is it folded, so
 * both characters of a pair count towards the line width. The title goes in front of the folded
 * lines.
 */
#include "app/mode_failure.h"

#include <cstring>
#include <sstream>

const char mode_failure_title[] = "Could not set the graphics mode:";

namespace {

struct PlainReason {
  const char *library;
  const char *plain;
};

// The reasons of the library's drivers that a player may meet here, as it words them.
const PlainReason plain_reasons[] = {
    {"DGA extension is not supported", "This display gives no direct access to the video memory (DGA)."},
    {"DGA 2.0 or newer is required", "This display gives no direct access to the video memory (DGA)."},
    {"This driver needs local display", "This driver works only on a screen of this computer."},
    {"Can not open framebuffer", "The game may not open the video memory (that needs root)."},
    {"Can not switch to DGA mode", "The display refused direct access to the video memory (DGA)."},
    {"Resolution not supported", "The display has no 640x480 mode."},
    {"Unsupported screen size", "The display has no 640x480 mode."},
    {"Unsupported color depth", "The display cannot show 16-bit colour."},
    {"Can not grab keyboard", "Another program holds the keyboard."},
    {"Can not grab mouse", "Another program holds the mouse."},
    {"Not enough memory", "There is not enough memory."},
    {"Can not create XImage", "The display cannot hold the game's picture."},
    {"No window", "The game's window could not be made."},
    {"Unable to find a suitable graphics driver", "No driver of this kind works on this display."},
};

}  // namespace

std::string mode_failure_reason(const std::string &library_error) {
  if (library_error.empty()) return "The driver gave no reason.";
  for (const PlainReason &reason : plain_reasons) {
    // The whole text must match, case included; a reason with anything added falls through to the
    // library's own words.
    if (library_error == reason.library) return reason.plain;
  }
  std::string text = library_error;
  // back() needs a character to look at, which the early return for an empty text ensures.
  if (text.back() != '.') text += '.';
  return text;
}

std::vector<std::string> fold_text(const std::string &text, size_t columns, size_t max_lines) {
  std::vector<std::string> lines;
  if (columns == 0 || max_lines == 0) return lines;
  const std::string more = "...";
  // Extraction splits at any whitespace, so line breaks and runs of blanks become single spaces.
  std::istringstream words(text);
  std::string word, line;
  bool cut = false;
  while (words >> word) {
    // At 34 columns a 40-character word keeps 31 characters plus the dots; at 3 columns or fewer
    // it is cut without dots.
    if (word.size() > columns) word = columns > more.size() ? word.substr(0, columns - more.size()) + more : word.substr(0, columns);
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= columns) {
      line += ' ' + word;
    } else {
      // The line in hand is not stored yet but counts as the last one; it is stored after the
      // loop.
      if (lines.size() + 1 == max_lines) {
        cut = true;
        break;
      }
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) {
    if (cut && columns > more.size()) {
      // At 34 columns a 33-character line shrinks to 31 to make room for the dots.
      if (line.size() + more.size() > columns) line.resize(columns - more.size());
      line += more;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> mode_failure_lines(const std::string &library_error) {
  std::vector<std::string> lines{mode_failure_title};
  std::string reason;
  for (const char c : mode_failure_reason(library_error)) {
    reason += c;
    if (c == '&') reason += '&';
  }
  for (const std::string &line : fold_text(reason, alert_columns, 2)) lines.push_back(line);
  // A reason that fits one line leaves the third entry empty.
  lines.resize(3);
  return lines;
}
