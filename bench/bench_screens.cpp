// What one logic update and the composition of each screen cost, against a memcpy of
// the same 640x480 16-bit picture measured in the same run.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/graphics.h"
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

void BM_memcpy_frame(benchmark::State &state) {
  std::vector<unsigned char> from(frame_bytes, 7), to(frame_bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), frame_bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(BM_memcpy_frame);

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

void BM_draw_frame(benchmark::State &state) {
  Game &game = *setup().game;
  for (int c = 0; c < 10; c += 2) game.board->set_cell(19, c);
  for (auto _ : state) game.draw_frame();
}
BENCHMARK(BM_draw_frame);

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

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  setup();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto memcpy_time = reporter.per_iteration.find("BM_memcpy_frame");
  if (memcpy_time == reporter.per_iteration.end() || memcpy_time->second <= 0) return 0;
  std::printf("\nCost against a memcpy of one 640x480 16-bit frame (%zu bytes):\n", frame_bytes);
  for (const auto &[name, t] : reporter.per_iteration) {
    if (name != "BM_memcpy_frame") std::printf("  %-22s %8.2f x memcpy\n", name.c_str(), t / memcpy_time->second);
  }
  return 0;
}
