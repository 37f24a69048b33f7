// Frames per second in a real window: the game's screens composed and copied to the
// X11 screen, every frame copied and none waited for, for a few seconds each: what the
// drawing costs at most (the game itself waits for each 60 Hz tick and copies only
// frames that changed). Run it under a display, for
// example through bench/run_window_fps.sh, which starts its own Xvfb.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/game.h"
#include "app/graphics.h"
#include "app/screen_copy.h"
#include "play/timing.h"
#include "scores/name_editor.h"

namespace {

double frames_per_second(const std::function<void()> &frame, double seconds) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  long frames = 0;
  while (std::chrono::duration<double>(clock::now() - start).count() < seconds) {
    show_next_frame_whole();
    frame();
    ++frames;
  }
  return frames / std::chrono::duration<double>(clock::now() - start).count();
}

}  // namespace

int main() {
  if (allegro_init() != 0) {
    std::fprintf(stderr, "window_fps: no display\n");
    return 1;
  }
  set_color_depth(16);
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
    std::fprintf(stderr, "window_fps: no 640x480 window: %s\n", allegro_error);
    return 1;
  }
  resources = load_datafile(TESSORA_GAMEGFX_DAT);
  if (!resources) {
    std::fprintf(stderr, "window_fps: cannot load %s\n", TESSORA_GAMEGFX_DAT);
    return 1;
  }
  text_color = makecol(12, 31, 117);
  Game *game = new Game(Game::NoSystem{});
  game->load_resources();
  std::srand(1);
  game->start_new_game();
  NameEditor editor;
  editor.name = "PLAYER";
  editor.cursor = 6;

  const double seconds = 3.0;
  std::printf("Frames per second in a 640x480 16-bit window (%s), each frame composed and copied, %.0f s each:\n",
              gfx_driver->name, seconds);
  std::printf("  %-16s %8.1f\n", "game frame", frames_per_second([&] {
                tick_counter.store(1);
                game->logic_update();
                if (game->game_over) game->start_new_game();
                game->draw_frame();
              }, seconds));
  std::printf("  %-16s %8.1f\n", "menu", frames_per_second([&] { game->draw_menu(); }, seconds));
  std::printf("  %-16s %8.1f\n", "help", frames_per_second([&] { game->draw_help(); }, seconds));
  std::printf("  %-16s %8.1f\n", "high scores", frames_per_second([&] { game->draw_high_scores(); }, seconds));
  std::printf("  %-16s %8.1f\n", "name entry", frames_per_second([&] { game->draw_name_entry(editor); }, seconds));
  std::printf("  %-16s %8.1f\n", "game over", frames_per_second([&] { game->draw_game_over(); }, seconds));
  delete game;
  destroy_bitmap(back_buffer);
  destroy_bitmap(preview_bitmap);
  unload_datafile(resources);
  allegro_exit();
  return 0;
}
END_OF_MAIN()
