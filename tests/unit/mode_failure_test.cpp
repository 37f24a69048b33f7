// The message of a driver that cannot set the game's mode: the library's reasons in plain
// words, folded into the lines of an alert that fits the dialog's 320x200 mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/allegro_includes.h"
#include "app/mode_failure.h"

namespace {

struct ReasonCase {
  const char *library;
  const char *plain;
};

TEST(ModeFailureReason, TheLibrarysReasonsInPlainWords) {
  const ReasonCase cases[] = {
      {"DGA extension is not supported", "This display gives no direct access to the video memory (DGA)."},
      {"Resolution not supported", "The display has no 640x480 mode."},
      {"Can not grab keyboard", "Another program holds the keyboard."},
      {"", "The driver gave no reason."},
      // A reason without a plainer wording is shown as the library gives it, as a sentence.
      {"Can not set video mode", "Can not set video mode."},
      {"Failed to init the screen.", "Failed to init the screen."},
  };
  for (const ReasonCase &c : cases) EXPECT_EQ(mode_failure_reason(c.library), c.plain) << c.library;
}

struct FoldCase {
  const char *what;
  const char *text;
  size_t columns, max_lines;
  std::vector<std::string> lines;
};

TEST(ModeFailureFold, WordsFoldIntoLinesThatFit) {
  const FoldCase cases[] = {
      {"fits on one line", "Not enough memory.", 34, 2, {"Not enough memory."}},
      {"folds between words", "one two three four", 9, 3, {"one two", "three", "four"}},
      {"a line exactly full", "abcd efgh", 9, 2, {"abcd efgh"}},
      {"spaces do not count twice", "  one   two  ", 7, 2, {"one two"}},
      {"a word longer than a line is cut", "abcdefghijkl xy", 5, 3, {"ab...", "xy"}},
      {"what does not fit ends in ...", "one two three four five", 9, 2, {"one two", "three..."}},
      {"... takes the end of a full line", "aaaa bbbbbbbbb cc", 9, 2, {"aaaa", "bbbbbb..."}},
      {"nothing to fold", "", 34, 2, {}},
  };
  for (const FoldCase &c : cases) EXPECT_EQ(fold_text(c.text, c.columns, c.max_lines), c.lines) << c.what;
}

// Every reason the library's drivers give here, and one of the longest it could give:
// three lines, the first the title, each inside the alert box in the 320x200 mode (the
// box is four spaces wider than its longest line, and the font 8 pixels a character).
TEST(ModeFailureLines, TheAlertSaysWhyAndFitsTheDialogsMode) {
  const char *const library_errors[] = {
      "DGA extension is not supported",  "DGA 2.0 or newer is required",
      "This driver needs local display", "Can not open framebuffer",
      "Can not switch to DGA mode",      "Resolution not supported",
      "Unsupported screen size",         "Unsupported color depth",
      "Can not grab keyboard",           "Can not grab mouse",
      "Not enough memory",               "Can not create XImage",
      "No window",                       "Unable to find a suitable graphics driver",
      "",
  };
  for (const char *error : library_errors) {
    const std::vector<std::string> lines = mode_failure_lines(error);
    ASSERT_EQ(lines.size(), 3u) << error;
    EXPECT_EQ(lines[0].rfind("Could not set the graphics", 0), 0u) << lines[0];
    const std::string reason = lines[1] + (lines[2].empty() ? "" : " " + lines[2]);
    EXPECT_EQ(reason, mode_failure_reason(error)) << "the whole reason, not cut short";
    for (const std::string &line : lines) {
      EXPECT_LE(text_length(font, line.c_str()) + 4 * text_length(font, " "), 318) << line;
    }
  }
}

TEST(ModeFailureLines, ALongUnknownReasonIsCutAndAnAmpersandShownAsOne) {
  const std::string long_reason(200, 'x');
  const std::vector<std::string> cut = mode_failure_lines("Can not set it: " + long_reason);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_LE(cut[1].size(), alert_columns);
  EXPECT_LE(cut[2].size(), alert_columns);
  EXPECT_EQ(cut[2].substr(cut[2].size() - 3), "...");

  // The GUI draws "&&" as one "&" (a single one marks a shortcut and is not drawn).
  const std::vector<std::string> amp = mode_failure_lines("Input & output failed");
  EXPECT_EQ(amp[1], "Input && output failed.");
}

}  // namespace
