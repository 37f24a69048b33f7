#include "platform/key_sync.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

#include <allegro/internal/aintern.h>
#include <allegro/platform/aintwin.h>

namespace {

// The keys the game reads, each with the system's virtual key for it. Letters and
// digits go by the key's place on the keyboard, as key[] does (its codes are scan
// codes), so that a layout that moves the letters still asks after the same key; the
// others have one virtual key on every layout.
struct WatchedKey {
  int allegro_key;
  UINT scan_code;   // set for a key found by its place
  int virtual_key;  // set for the others
};
constexpr WatchedKey watched_keys[] = {
    {KEY_LEFT, 0, VK_LEFT},     {KEY_RIGHT, 0, VK_RIGHT},  {KEY_DOWN, 0, VK_DOWN}, {KEY_ESC, 0, VK_ESCAPE},
    {KEY_ENTER, 0, VK_RETURN},  {KEY_END, 0, VK_END},      {KEY_Z, 0x2c, 0},       {KEY_X, 0x2d, 0},
    {KEY_C, 0x2e, 0},           {KEY_P, 0x19, 0},          {KEY_Y, 0x15, 0},       {KEY_N, 0x31, 0},
    {KEY_1, 0x02, 0},           {KEY_2, 0x03, 0},          {KEY_3, 0x04, 0},       {KEY_4, 0x05, 0},
};

bool seen_up_before[KEY_MAX];

bool keyboard_shows_up(const WatchedKey &watched) {
  const int virtual_key =
      watched.scan_code ? static_cast<int>(MapVirtualKey(watched.scan_code, MAPVK_VSC_TO_VK)) : watched.virtual_key;
  return virtual_key != 0 && !(GetAsyncKeyState(virtual_key) & 0x8000);
}

// Runs on the library's window thread, the one that also serves DirectInput's keyboard
// events (the library's own window has no separate input thread): between two of its
// key events, so that the check and the release see the same key[] and repeat state
// as the library's own press and release handlers, which run there too.
int release_stale_keys() {
  for (const WatchedKey &watched : watched_keys) {
    const int code = watched.allegro_key;
    const bool stale = key[code] && keyboard_shows_up(watched);
    // The library's own release: it clears key[] (or the copy that poll_keyboard
    // hands over, when the keyboard is polled) and stops the key's repeat.
    if (stale && seen_up_before[code]) _handle_key_release(code);
    seen_up_before[code] = stale;
  }
  return 0;
}

}  // namespace

void release_keys_let_go() {
  // A SendMessage: this thread waits until the window thread has run the check. The
  // callers hold none of the library's locks here (no screen lock, no timer mutex), so
  // the window thread never waits for this one meanwhile. Before the window exists, or
  // once it is gone, nothing runs.
  wnd_call_proc(release_stale_keys);
}

#else

void release_keys_let_go() {}

#endif
