// What the player reads when the driver chosen in the graphics-mode dialog cannot set
// the game's mode: the library's reason in plain words, folded to the lines of the
// library's alert box in the dialog's 320x200 mode.
#pragma once

#include <string>
#include <vector>

// Columns of the font that an alert line may take: the box adds four columns and must
// stay inside the 320 pixels of the dialog's mode.
constexpr size_t alert_columns = 34;

// The first line of the message; its start is also the text of the fatal message.
extern const char mode_failure_title[];

// The reason for the library's allegro_error, in words a player understands; the
// library's own text where no plainer one is known, and a sentence saying there was none
// where it is empty.
std::string mode_failure_reason(const std::string &library_error);

// Words folded into lines of at most columns characters, at most max_lines of them. A
// longer word is cut and ends in "...", and so does the last line when words are left.
std::vector<std::string> fold_text(const std::string &text, size_t columns, size_t max_lines);

// The three lines of the alert: the title, and the reason over the other two. The GUI
// takes "&" for the mark of a shortcut, so a "&" of the reason is doubled.
std::vector<std::string> mode_failure_lines(const std::string &library_error);
