/*
 * Edits a short name one key at a time: printable codes are tried first, then editing keys by
 * scancode, and each step keeps a cursor that starts within 0 to the name's length inside that
 * range.
 */
#include "scores/name_editor.h"

#include "app/allegro_includes.h"

void NameEditor::handle_key(int key_value) {
  const int c = static_cast<signed char>(key_value & 0xff);
  const int scancode = (key_value >> 8) & 0xff;
  const int length = static_cast<int>(name.size());

  // Once the name is full, a letter falls through to the switch and changes nothing, not even the
  // caret.
  if (c >= 32 && c <= 126 && name.size() < max_name_length) {
    // Only at the end does a character go in; inside the name it moves the caret.
    if (cursor == length) name += static_cast<char>(c);
    ++cursor;
    return;
  }
  switch (scancode) {
    case KEY_BACKSPACE:
      if (cursor > 0) {
        // With "ABC" and cursor 2, cursor becomes 1 and B is erased, leaving "AC".
        --cursor;
        name.erase(static_cast<std::size_t>(cursor), 1);
      }
      break;
    case KEY_DEL:
      if (cursor < length) name.erase(static_cast<std::size_t>(cursor), 1);
      break;
    case KEY_LEFT:
      if (cursor > 0) --cursor;
      break;
    case KEY_RIGHT:
      if (cursor < length) ++cursor;
      break;
    default:
      break;
  }
}
