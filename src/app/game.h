// The application object: the resources it borrows, the objects it owns and the state
// of the game in play. Its operations are defined in the folder of the subsystem they
// belong to: start-up and menu in app/, the play loop in play/, the end of a game in
// scores/.
#pragma once

#include "app/allegro_includes.h"

class Piece;
class Board;
class HighScoreTable;
class NameEditor;

class Game {
 public:
  Game();
  ~Game();

  // For tests: the owned objects and the play state without starting the library,
  // its modules or the timer; the library is the caller's.
  struct NoSystem {};
  explicit Game(NoSystem);

  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  void init();
  void shutdown();
  // Whether init could start the library.
  bool started() const;
  void run();
  // Creates back_buffer and preview_bitmap and binds the resource fields; false when a
  // bitmap could not be created (the message has been shown).
  bool load_resources();

  // Main menu and help.
  void run_menu();
  void draw_menu();
  // Shows the help page until a key is pressed; true when the 2 that opened it is still
  // held from that press (the page was left by another key).
  bool show_help();
  void draw_help();
  // Runs games from start_new_game and play for as long as the game-over screen is
  // left with Y.
  void play_games();

  // A game in play.
  void start_new_game();
  void deal_first_pieces();
  void spawn_next_piece();
  // Runs one game to its end and the end-of-game sequence; true when the player asked
  // for another game on the game-over screen.
  bool play();
  // One batch: logic updates while ticks are pending, at most update_budget of them.
  void run_batch();
  // One logic update: input, fall, line clears, rebuild of the piece, counters.
  void logic_update();
  void fall_step();
  void line_clear_step();
  void handle_input();
  void draw_frame();
  // draw_frame, when the frame would show something new or a copy is due anyway.
  void draw_frame_if_changed();
  void draw_hud();
  void pause_loop();
  // One pass of the pause; false once the pause ends.
  bool pause_pass();

  // The powers; each returns whether it acted.
  bool use_clear_all_power();
  bool use_clear_bottom_power();

  // High scores and the end of a game.
  void show_high_scores();
  void draw_high_scores();
  bool end_of_game();
  void check_high_score();
  void enter_name();
  void draw_name_entry(const NameEditor &editor);
  bool show_game_over();
  void draw_game_over();

  // Resources, borrowed from the datafile.
  BITMAP *background = nullptr;
  BITMAP *well_picture = nullptr;
  FONT *title_font = nullptr;
  SAMPLE *music = nullptr;
  SAMPLE *land_sound = nullptr;
  SAMPLE *line_sound = nullptr;

  // Owned.
  Piece *piece = nullptr;
  Board *board = nullptr;
  HighScoreTable *high_scores = nullptr;

  // Play state.
  int current_shape = 0;
  int current_rotation = 0;
  int current_colour = 0;
  int next_shape = 0;
  int next_rotation = 0;
  int next_colour = 0;
  float left_repeat = 0;
  float right_repeat = 0;
  float rotate_repeat = 0;
  float down_repeat = 0;
  float pause_latch = 0;
  float clear_all_latch = 0;
  float clear_bottom_latch = 0;
  int score = 0;
  int clear_all_powers = 0;
  int clear_bottom_powers = 0;
  int clear_all_progress = 0;
  int clear_bottom_progress = 0;
  bool game_over = false;
  bool paused = false;
  // Games started since the program began.
  int games_started = 0;

 private:
  void create_owned_objects();
  // Whether init started the library; a test's Game leaves it alone.
  bool system_started = false;
};
