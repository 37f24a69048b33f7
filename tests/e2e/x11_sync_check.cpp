// The game's own X11 steps, in a real window: a copy to the screen reaches the X server
// at once, the fade's last step too, and a logic update sees a key that the server holds.
// Each case holds the library's display lock for its whole length, so that the library's
// background thread, which would otherwise flush the connection and read the input
// every 10 ms, can do neither: what the case sees, the game's own steps did.
//   x11_sync_check GAMEGFX_DAT   (run by x11_sync_test.sh under an Xvfb of its own)
// Exit status 0 when every case passes, 1 when one fails, 77 when a case cannot be run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/allegro_includes.h"
#include "app/game.h"
#include "app/graphics.h"
#include "app/screen_copy.h"
#include "playfield/piece.h"
#include "play/timing.h"
#include "scores/fade.h"

#include <xalleg.h>

namespace {

int failures = 0;

void check(bool ok, const char *what) {
  std::printf("%s: %s\n", ok ? "  ok" : "FAIL", what);
  if (!ok) ++failures;
}

// Holds the library's display lock while it lives.
struct DisplayLock {
  DisplayLock() { XLOCK(); }
  ~DisplayLock() { XUNLOCK(); }
};

// The test's own connection: it reads the window as the player sees it and presses keys.
Display *observer = nullptr;

// The colour of a pixel of the game's window as the X server holds it, as 0xRRGGBB.
unsigned long server_pixel(int x, int y) {
  XImage *image = XGetImage(observer, _xwin.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0UL;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel & 0xffffff;
}

bool near(unsigned long a, unsigned long b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xff), cb = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

// Whether the condition comes true within two seconds. Two seconds are a hundred and
// more of the background thread's rounds: had it not been held off, it would have done
// the work long before.
bool within_two_seconds(const std::function<bool()> &condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    rest(10);
  }
  return condition();
}

// The 24-bit colour a 16-bit colour shows as (5 and 6 bits widened).
unsigned long shown_as(int colour) {
  const unsigned long r = static_cast<unsigned long>(getr16(colour)), g = static_cast<unsigned long>(getg16(colour)),
                      b = static_cast<unsigned long>(getb16(colour));
  return (r << 16) | (g << 8) | b;
}

void screen_copy_reaches_server() {
  // What the screen shows beforehand, sent and synchronised with the library's lock held.
  {
    DisplayLock lock;
    clear_to_color(back_buffer, makecol(0, 0, 0));
    show_back_buffer();
    XSync(_xwin.display, False);
  }
  DisplayLock lock;
  const int colour = makecol(255, 200, 0);
  clear_to_color(back_buffer, colour);
  show_back_buffer();
  check(within_two_seconds([&] { return near(server_pixel(320, 240), shown_as(colour), 8); }),
        "a frame copied to the screen reaches the X server without the library's thread");
}

void fade_ends_on_server() {
  {
    DisplayLock lock;
    clear_to_color(back_buffer, makecol(255, 255, 255));
    show_next_frame_whole();
    show_back_buffer();
    XSync(_xwin.display, False);
  }
  DisplayLock lock;
  // Steps of alpha 223, 191, ..., 31: the last leaves white at about 31 (24 to 31 in 16
  // bits), the one before at about 63.
  tessora::fade_out(32);
  check(within_two_seconds([&] { return near(server_pixel(320, 240), 0x202020, 12); }),
        "the fade's last step reaches the X server without the library's thread");
}

// Presses or releases a key through XTEST and waits until the server has taken it.
void fake_key(KeySym keysym, bool press) {
  XTestFakeKeyEvent(observer, XKeysymToKeycode(observer, keysym), press, 0);
  XSync(observer, False);
  // The server sends the event on to the game's connection as it handles it; a moment
  // more lets it arrive there (a wait for the transport, nothing the game does).
  rest(100);
}

void logic_update_takes_pending_keys(Game &game) {
  XSetInputFocus(observer, _xwin.window, RevertToParent, CurrentTime);
  XSync(observer, False);
  rest(200);
  {
    DisplayLock lock;
    // Whatever the focus change brought is taken now, before the case.
    XSync(_xwin.display, False);
    _xwin_handle_input();
  }
  DisplayLock lock;
  game.start_new_game();
  fall_ticks = 0;
  fall_delay = base_fall_delay = starting_fall_delay;
  const int x0 = game.piece->xs[0];
  check(!key[KEY_LEFT], "Left is up before the press");

  fake_key(XK_Left, true);
  tick_counter.fetch_add(1);
  game.logic_update();
  check(key[KEY_LEFT], "the logic update's key[] holds Left, pressed after the last update");
  check(game.piece->xs[0] == x0 - 20, "that update moved the piece one column left");

  fake_key(XK_Left, false);
  tick_counter.fetch_add(1);
  game.logic_update();
  check(!key[KEY_LEFT], "the next update's key[] has Left up again, released before it");
  check(game.piece->xs[0] == x0 - 20, "and the piece stays where the press moved it");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s GAMEGFX_DAT\n", argv[0]);
    return 2;
  }
  if (allegro_init() != 0 || install_keyboard() != 0 || install_timer() != 0) {
    std::fprintf(stderr, "x11_sync_check: the library does not start: %s\n", allegro_error);
    return 1;
  }
  set_color_depth(16);
  resources = load_datafile(argv[1]);
  if (!resources) {
    std::fprintf(stderr, "x11_sync_check: cannot load %s\n", argv[1]);
    return 1;
  }
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
    std::fprintf(stderr, "x11_sync_check: no 640x480 window: %s\n", allegro_error);
    return 1;
  }
  observer = XOpenDisplay(nullptr);
  int event_base, error_base, major, minor;
  if (!observer || !XTestQueryExtension(observer, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "x11_sync_check: no second connection with XTEST to the display\n");
    return 77;
  }
  // Without shared memory Xlib sends a whole picture as it is copied: a missing flush
  // could not be seen.
  if (!_xwin.use_shm) {
    std::fprintf(stderr, "x11_sync_check: the library copies without MIT-SHM here, so an unflushed copy "
                         "would reach the server anyway\n");
    return 77;
  }
  text_color = makecol(12, 31, 117);
  Game game{Game::NoSystem{}};
  if (!game.load_resources()) return 1;

  screen_copy_reaches_server();
  fade_ends_on_server();
  logic_update_takes_pending_keys(game);

  XCloseDisplay(observer);
  release_screen_copy();
  destroy_bitmap(back_buffer);
  destroy_bitmap(preview_bitmap);
  back_buffer = preview_bitmap = nullptr;
  unload_datafile(resources);
  resources = nullptr;
  std::printf("%s\n", failures ? "x11_sync_check: FAILED" : "x11_sync_check: all cases passed");
  return failures ? 1 : 0;
}
END_OF_MAIN()
