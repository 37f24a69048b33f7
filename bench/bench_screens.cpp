// What one logic update and the composition of each screen cost, against a memcpy of
// the same 640x480 16-bit picture measured in the same run: once cache-hot, and once
// from back_buffer to the screen bitmap right after a frame was composed, as the frame
// itself copies it. Every draw_ operation composes its screen in back_buffer and shows
// it: after the first pass the picture is the same, so it is compared with the frame
// shown last and not copied; the "copied" runs copy every frame.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/enlarged_gui.h"
#include "app/game.h"
#include "app/graphics.h"
#include "app/screen_copy.h"
#include "play/timing.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "scores/name_editor.h"

namespace {

constexpr size_t frame_bytes = 640 * 480 * 2;

struct Setup {
  Setup() {
    set_color_depth(16);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) std::abort();
    set_color_depth(16);
    resources = load_datafile(TESSORA_GAMEGFX_DAT);
    if (!resources) {
      std::fprintf(stderr, "cannot load %s\n", TESSORA_GAMEGFX_DAT);
      std::exit(1);
    }
    screen = create_bitmap(640, 480);
    text_color = makecol(12, 31, 117);
    game = new Game(Game::NoSystem{});
    game->load_resources();
    std::srand(1);
    game->start_new_game();
  }
  Game *game = nullptr;
};

Setup &setup() {
  static Setup s;
  return s;
}

void BM_memcpy_frame_cache_hot(benchmark::State &state) {
  std::vector<unsigned char> from(frame_bytes, 7), to(frame_bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), frame_bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(BM_memcpy_frame_cache_hot);

// The copy of one composed frame from back_buffer to the (memory) screen, timed alone
// right after draw_frame composed it, as in the game's loop.
void BM_memcpy_frame_after_composing(benchmark::State &state) {
  Game &game = *setup().game;
  for (auto _ : state) {
    game.draw_frame();
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(screen->line[0], back_buffer->line[0], frame_bytes);
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(BM_memcpy_frame_after_composing)->UseManualTime();

// A logic update of a game in progress, keys held now and then; a new game when one ends.
void BM_logic_update(benchmark::State &state) {
  Game &game = *setup().game;
  unsigned n = 0;
  for (auto _ : state) {
    ++n;
    key[KEY_LEFT] = (n % 97) < 5;
    key[KEY_Z] = (n % 61) < 2;
    key[KEY_DOWN] = (n % 13) < 6;
    tick_counter.store(1);
    game.logic_update();
    if (game.game_over) game.start_new_game();
  }
  std::memset(const_cast<char *>(key), 0, KEY_MAX);
}
BENCHMARK(BM_logic_update);

// A well with the given number of settled cells, filled from the bottom row up.
void settle_cells(Game &game, int cells) {
  game.board->reset();
  for (int i = 0; i < cells; ++i) game.board->set_cell(board_rows - 1 - i / board_columns, i % board_columns);
}

// draw_frame on a well of state.range(0) settled cells: composed, compared with the frame
// shown last, not copied (the picture does not change).
void BM_draw_frame_unchanged(benchmark::State &state) {
  Game &game = *setup().game;
  settle_cells(game, static_cast<int>(state.range(0)));
  for (auto _ : state) game.draw_frame();
}
BENCHMARK(BM_draw_frame_unchanged)->ArgName("cells")->Arg(5)->Arg(90);

// The same with the frame copied to the (memory) screen every time, and no comparison.
void BM_draw_frame_copied(benchmark::State &state) {
  Game &game = *setup().game;
  settle_cells(game, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    show_next_frame_whole();
    game.draw_frame();
  }
}
BENCHMARK(BM_draw_frame_copied)->ArgName("cells")->Arg(5)->Arg(90);

void BM_draw_menu(benchmark::State &state) {
  for (auto _ : state) setup().game->draw_menu();
}
BENCHMARK(BM_draw_menu);

void BM_draw_help(benchmark::State &state) {
  for (auto _ : state) setup().game->draw_help();
}
BENCHMARK(BM_draw_help);

// The table is read from highs.dat in the working directory each time, as on screen.
void BM_draw_high_scores(benchmark::State &state) {
  for (auto _ : state) setup().game->draw_high_scores();
}
BENCHMARK(BM_draw_high_scores);

void BM_draw_name_entry(benchmark::State &state) {
  NameEditor editor;
  editor.name = "PLAYER";
  editor.cursor = 6;
  for (auto _ : state) setup().game->draw_name_entry(editor);
}
BENCHMARK(BM_draw_name_entry);

// The copy of one whole frame to a screen that shows it enlarged by a whole factor
// (full screen, or a window on a HiDPI desktop): at 1 the plain blit. The screen is a
// memory bitmap of the enlarged size, so this is the game's own share of a copy; in a
// real window the library then converts the same pixels to the X server's depth.
void BM_scaled_copy(benchmark::State &state) {
  setup();
  const int k = static_cast<int>(state.range(0));
  BITMAP *saved = screen;
  BITMAP *large = create_bitmap(640 * k, 480 * k);
  screen = large;
  set_screen_layout(ScreenLayout{k, 0, 0});
  for (auto _ : state) {
    show_next_frame_whole();
    show_back_buffer();
    benchmark::ClobberMemory();
  }
  release_screen_copy();
  set_screen_layout(ScreenLayout{});
  screen = saved;
  destroy_bitmap(large);
}
BENCHMARK(BM_scaled_copy)->ArgName("factor")->Arg(1)->Arg(2)->Arg(3)->Arg(4);

void BM_draw_game_over(benchmark::State &state) {
  for (auto _ : state) setup().game->draw_game_over();
}
BENCHMARK(BM_draw_game_over);

// Keeps the time per iteration of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.iterations > 0) per_iteration[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> per_iteration;
};

}  // namespace

// The graphics-mode dialog enlarged 3 times: a look at an unchanged picture (what the
// dialog's loop pays once in 10 ms while the player reads it), and a change of every row
// enlarged into a 960x600 bitmap that stands for the screen.
void BM_enlarged_dialog_look_unchanged(benchmark::State &state) {
  EnlargedPicture picture;
  BITMAP *to = create_bitmap(dialog_width * 3, dialog_height * 3);
  if (!picture.create(3, 16) || !to) std::abort();
  clear_to_color(picture.gui_screen(), makecol(255, 255, 255));
  picture.copy_changes(to);
  for (auto _ : state) benchmark::DoNotOptimize(picture.copy_changes(to));
  destroy_bitmap(to);
}
BENCHMARK(BM_enlarged_dialog_look_unchanged);

void BM_enlarged_dialog_copy_whole(benchmark::State &state) {
  EnlargedPicture picture;
  BITMAP *to = create_bitmap(dialog_width * 3, dialog_height * 3);
  if (!picture.create(3, 16) || !to) std::abort();
  int colour = 0;
  for (auto _ : state) {
    clear_to_color(picture.gui_screen(), colour++ & 0xffff);
    benchmark::DoNotOptimize(picture.copy_changes(to));
  }
  destroy_bitmap(to);
}
BENCHMARK(BM_enlarged_dialog_copy_whole);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  setup();
  if (screen->line[1] != screen->line[0] + 1280 || back_buffer->line[1] != back_buffer->line[0] + 1280) {
    std::fprintf(stderr, "the memory bitmaps are not one block each\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char *const references[] = {"BM_memcpy_frame_cache_hot", "BM_memcpy_frame_after_composing/manual_time"};
  for (const char *reference : references) {
    const auto found = reporter.per_iteration.find(reference);
    if (found == reporter.per_iteration.end() || found->second <= 0) continue;
    std::printf("\nCost against %s, a memcpy of one 640x480 16-bit frame (%zu bytes):\n", reference, frame_bytes);
    for (const auto &[name, t] : reporter.per_iteration) {
      if (name.rfind("BM_memcpy", 0) != 0) std::printf("  %-34s %8.2f x memcpy\n", name.c_str(), t / found->second);
    }
  }
  return 0;
}
