// What a player pays, measured from outside the game as an X client: CPU of the game and
// of the X server, the screen copies the server receives, and the delay from a key press
// to the first changed frame. bench/run_player_cost.sh starts the game and calls it.
//   tessora_player_cost cpu SECONDS GAME_PID XSERVER_PID
//     prints "game_cpu_percent xserver_cpu_percent copies_per_second main_thread_cpu_percent"
//     (the game's main thread runs all of its own code; the library's threads the rest)
//   tessora_player_cost keys PRESSES
//     presses Left and Right in turn in a game and prints
//     "presses mean_ms p50_ms p99_ms max_ms missed grab_ms"; each press comes after a
//     random wait of up to one 60 Hz tick, so that presses fall at every phase of the
//     program's frames
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// CPU time of the main thread of a process, in nanoseconds (the first field of schedstat).
long long main_thread_ns(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

// CPU time of every thread of a process, in nanoseconds.
long long cpu_ns(int pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

// Damage objects on every window, so that each drawing request the server takes for the
// game's screen is reported once.
void watch_damage(Display *display, Window window) {
  XDamageCreate(display, window, XDamageReportRawRectangles);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) watch_damage(display, children[i]);
    if (children) XFree(children);
  }
}

int measure_cpu(Display *display, double seconds, int game_pid, int server_pid) {
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "player_cost: the X server has no DAMAGE extension\n");
    return 1;
  }
  watch_damage(display, DefaultRootWindow(display));
  XSync(display, False);
  while (XPending(display)) {
    XEvent e;
    XNextEvent(display, &e);
  }
  const long long game0 = cpu_ns(game_pid), server0 = cpu_ns(server_pid), main0 = main_thread_ns(game_pid);
  const auto start = Clock::now();
  // Xlib sends a large image in several requests, one band of rows each: a copy of the
  // picture is counted by its top band. The window that takes the most is the game's.
  std::map<Damage, long> copies_to;
  while (seconds_since(start) < seconds) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type != damage_event + XDamageNotify) continue;
      const XDamageNotifyEvent &damage = reinterpret_cast<XDamageNotifyEvent &>(e);
      if (damage.area.x == 0 && damage.area.y == 0) ++copies_to[damage.damage];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  long copies = 0;
  for (const auto &entry : copies_to) copies = std::max(copies, entry.second);
  const double elapsed = seconds_since(start);
  const long long game1 = cpu_ns(game_pid), server1 = cpu_ns(server_pid), main1 = main_thread_ns(game_pid);
  if (game0 < 0 || game1 < 0 || server0 < 0 || server1 < 0 || main0 < 0 || main1 < 0) {
    std::fprintf(stderr, "player_cost: a process to measure is gone\n");
    return 1;
  }
  std::printf("%.2f %.2f %.1f %.2f\n", (game1 - game0) / elapsed / 1e7, (server1 - server0) / elapsed / 1e7,
              copies / elapsed, (main1 - main0) / elapsed / 1e7);
  return 0;
}

// The well, where a sideways move shows: x 220 to 419, y 40 to 439 of the picture, which
// a screen of TESSORA_BENCH_SCALE times 640x480 shows enlarged from its top-left corner.
struct Well {
  int x = 220, y = 40, w = 200, h = 400;
};

Well well_on_screen() {
  const char *scale_text = std::getenv("TESSORA_BENCH_SCALE");
  const int k = scale_text ? std::max(1, std::atoi(scale_text)) : 1;
  Well well;
  well.x *= k;
  well.y *= k;
  well.w *= k;
  well.h *= k;
  return well;
}

std::vector<char> grab(Display *display) {
  static const Well well = well_on_screen();
  XImage *image = XGetImage(display, DefaultRootWindow(display), well.x, well.y, well.w, well.h, AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<char> pixels(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return pixels;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// A fall step, a landing or a new piece also changes the well, once every 61 logic updates
// while no key is held; the presses keep clear of the moments when one is due.
constexpr double fall_period = 61.0 / 60.0;

int measure_keys(Display *display, int presses) {
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "player_cost: the X server has no XTEST extension\n");
    return 1;
  }
  const KeyCode keys[2] = {XKeysymToKeycode(display, XK_Left), XKeysymToKeycode(display, XK_Right)};
  const auto start = Clock::now();
  std::vector<char> before = grab(display);
  // Learn when the piece falls: watch the well for two and a half seconds untouched.
  double last_fall = -1;
  while (seconds_since(start) < 2.5) {
    std::vector<char> now = grab(display);
    if (now != before) last_fall = seconds_since(start);
    before = std::move(now);
  }
  if (last_fall < 0) {
    std::fprintf(stderr, "player_cost: nothing moved in the well for 2.5 s: is a game in play?\n");
    return 1;
  }
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> tick_wait_us(0, 1e6 / 60);
  std::vector<double> delays;
  int missed = 0;
  long grabs = 0;
  double grab_time = 0;
  for (int n = 0; n < presses;) {
    const double phase = std::fmod(seconds_since(start) - last_fall, fall_period);
    if (phase < 0.1 || phase > fall_period - 0.3) {
      std::vector<char> now = grab(display);
      if (now != before) last_fall = seconds_since(start);
      before = std::move(now);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(tick_wait_us(random))));
    const KeyCode key = keys[n % 2];
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(display, key, True, 0);
    XFlush(display);
    bool released = false, changed = false;
    while (seconds_since(pressed) < 0.4) {
      const auto grab_start = Clock::now();
      std::vector<char> now = grab(display);
      grab_time += seconds_since(grab_start);
      ++grabs;
      if (!changed && now != before) {
        delays.push_back(std::chrono::duration<double, std::milli>(grab_start - pressed).count());
        changed = true;
      }
      // A 60 ms hold: one move, no repeat.
      if (!released && seconds_since(pressed) >= 0.06) {
        XTestFakeKeyEvent(display, key, False, 0);
        XFlush(display);
        released = true;
      }
      if (changed && released) break;
    }
    if (!released) {
      XTestFakeKeyEvent(display, key, False, 0);
      XFlush(display);
    }
    if (!changed) ++missed;
    ++n;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    before = grab(display);
  }
  if (delays.empty()) {
    std::fprintf(stderr, "player_cost: no press changed the well\n");
    return 1;
  }
  double sum = 0;
  for (double d : delays) sum += d;
  std::printf("%zu %.2f %.2f %.2f %.2f %d %.2f\n", delays.size(), sum / static_cast<double>(delays.size()),
              percentile(delays, 0.5), percentile(delays, 0.99), percentile(delays, 1.0), missed,
              grab_time / static_cast<double>(grabs) * 1000);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "cpu" && argc == 5) || (mode == "keys" && argc == 3))) {
    std::fprintf(stderr, "usage: %s cpu SECONDS GAME_PID XSERVER_PID | keys PRESSES\n", argv[0]);
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "player_cost: cannot open the display\n");
    return 1;
  }
  const int status = mode == "cpu" ? measure_cpu(display, std::atof(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]))
                                   : measure_keys(display, std::atoi(argv[2]));
  XCloseDisplay(display);
  return status;
}
