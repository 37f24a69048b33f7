// The one-line editor of the name entry: at most 7 printable characters and a caret.
#pragma once

#include <string>

constexpr std::size_t max_name_length = 7;

class NameEditor {
 public:
  // Acts on one key as readkey() returns it: the character code in the low 8 bits,
  // the scancode in the next 8.
  void handle_key(int key_value);

  std::string name;
  int cursor = 0;
};
