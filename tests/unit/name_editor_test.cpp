// The name editor's keys, fed as readkey returns them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/allegro_includes.h"
#include "scores/name_editor.h"

namespace {

// The cast keeps a character above 127 from turning negative where char is signed, which would set
// the scancode bits as well.
int ch(char c) { return static_cast<unsigned char>(c); }
// readkey returns the character in the low byte and the scancode above it. A bare scan() therefore
// has character 0, and ch() | scan() is a key that carries both.
int scan(int scancode) { return scancode << 8; }

// The name and caret position expected after the keys have gone, in order, to a new editor.
struct EditCase {
  const char *what;
  std::vector<int> keys;
  std::string name;
  int cursor;
};

TEST(NameEditorTest, KeysEditTheNameAsTheTableSays) {
  // Letters are added only at the end of the name. In "AB" with the caret at 1, X just moves it to
  // 2; after A and Left, X moves the caret from 0 to 1 and Y is then appended. A name holds seven
  // characters, so in the last case the h is not taken and its scancode acts as Left, from 7 to 6.
  const EditCase cases[] = {
      {"letters append", {ch('A'), ch('b'), ch(' '), ch('~')}, "Ab ~", 4},
      {"the eighth character is ignored",
       {ch('A'), ch('B'), ch('C'), ch('D'), ch('E'), ch('F'), ch('G'), ch('H')},
       "ABCDEFG",
       7},
      {"backspace removes the character before the caret", {ch('A'), ch('B'), scan(KEY_BACKSPACE)}, "A", 1},
      {"backspace at position 0 does nothing", {scan(KEY_BACKSPACE), ch('A'), scan(KEY_LEFT), scan(KEY_BACKSPACE)}, "A", 0},
      {"delete removes the character at the caret", {ch('A'), ch('B'), scan(KEY_LEFT), scan(KEY_LEFT), scan(KEY_DEL)}, "B", 0},
      {"delete at the end does nothing", {ch('A'), ch('B'), scan(KEY_DEL)}, "AB", 2},
      {"left at 0 does nothing", {scan(KEY_LEFT), scan(KEY_LEFT)}, "", 0},
      {"right at the end does nothing", {ch('A'), scan(KEY_RIGHT)}, "A", 1},
      {"a letter after Left only moves the caret", {ch('A'), ch('B'), scan(KEY_LEFT), ch('X')}, "AB", 2},
      {"back at the end letters append again", {ch('A'), scan(KEY_LEFT), ch('X'), ch('Y')}, "AY", 2},
      {"backspace inside the name", {ch('A'), ch('B'), ch('C'), scan(KEY_LEFT), scan(KEY_BACKSPACE)}, "AC", 1},
      {"codes 127 to 255 are refused", {127, 128, 200, 255, ch('Z')}, "Z", 1},
      {"Enter, End and Escape add nothing",
       {13 | scan(KEY_ENTER), scan(KEY_END), 27 | scan(KEY_ESC), 13 | scan(KEY_ENTER_PAD)},
       "",
       0},
      {"spaces only", {ch(' '), ch(' ')}, "  ", 2},
      {"a letter with a scancode is a letter", {ch('q') | scan(KEY_Q)}, "q", 1},
      {"a full name's letter falls through to the scancode table",
       {ch('A'), ch('B'), ch('C'), ch('D'), ch('E'), ch('F'), ch('G'), ch('h') | scan(KEY_LEFT)},
       "ABCDEFG",
       6},
  };
  for (const EditCase &c : cases) {
    // A new editor for each case, because the expected values count from an empty name and a caret
    // at 0.
    NameEditor editor;
    for (int k : c.keys) editor.handle_key(k);
    EXPECT_EQ(editor.name, c.name) << c.what;
    EXPECT_EQ(editor.cursor, c.cursor) << c.what;
  }
}

}  // namespace
