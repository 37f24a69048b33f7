// The main menu and the help page.
#include "app/game.h"
#include "app/graphics.h"
#include "app/key_wait.h"
#include "platform/key_sync.h"
#include "platform/quit_request.h"
#include "app/screen_copy.h"
#include "app/sound.h"
#include "play/timing.h"

namespace {

// The menu's key for the help page.
constexpr int help_key = KEY_2;

const char *const help_story[] = {
    "You are on the quest to save the world from the tessora",
    "(and beating your high score)! Defeat the evil squares by making lines!",
    "But take it easy, you also have your SUPER POWERS!",
    "The power of clearing all lines - which obvious clears all the lines,",
    "is acquired every 3000 points. And the power of clearing the buttom line -",
    "which obvious clears the bottom line, is acquired every 1000 points.",
    "You also get bonus for clearing more lines at once.",
};

const char *const help_controls[] = {
    "Move square left - left arrow      Move square right - right arrow",
    "Fast down - down arrow             Rotate - z key",
    "Clear all lines power - x key      Clear bottom line power - c key",
    "Pause - p key                      Quit - escape key",
};

}  // namespace

void Game::draw_menu() {
  clear_to_color(back_buffer, makecol(255, 255, 255));
  blit(background, back_buffer, 0, 0, 0, 0, background->w, background->h);
  rect(back_buffer, 93, 92, 543, 40, text_color);
  textprintf_ex(back_buffer, title_font, 100, 50, text_color, -1, "TESSORA");
  textprintf_ex(back_buffer, title_font, 170, 130, text_color, -1, "!GAME MENU!");
  textprintf_ex(back_buffer, title_font, 34, 220, text_color, -1, "1: Play the game");
  textprintf_ex(back_buffer, title_font, 20, 270, text_color, -1, "2: Help");
  textprintf_ex(back_buffer, title_font, 20, 320, text_color, -1, "3: High Score");
  textprintf_ex(back_buffer, title_font, 20, 370, text_color, -1, "4: Quit");
  textprintf_ex(back_buffer, font, 500, 430, makecol(0, 0, 0), -1, "v.1.1");
  show_back_buffer();
}

void Game::run_menu() {
  play_looped(music);
  bool quit = false;
  // The menu shows nothing that changes while it is up: it is composed when it opens
  // and whenever another screen has drawn over it, and only shown again in between.
  bool compose = true;
  // Set while the 2 that opened the help page is still held from that press: the page
  // was left by another key, and the same hold does not open it again.
  bool help_key_latched = false;
  show_next_frame_whole();
  while (!quit && !quit_requested()) {
    release_keys_let_go();
    if (!key[help_key]) help_key_latched = false;
    if (compose) {
      draw_menu();
    } else {
      refresh_screen();
    }
    compose = false;
    // A screen opened from this pass has drawn over the menu: the next pass comes at
    // once and shows the menu whole. Once the program is asked to end, none opens.
    if (key[KEY_1] && !quit_requested()) {
      play_games();
      compose = true;
    }
    if (key[help_key] && !help_key_latched && !quit_requested()) {
      help_key_latched = show_help();
      compose = true;
    }
    if (key[KEY_3] && !quit_requested()) {
      show_high_scores();
      compose = true;
    }
    if (key[KEY_4]) quit = true;
    if (compose) {
      show_next_frame_whole();
    } else if (!quit) {
      wait_for_frame_tick();
    }
  }
}

void Game::play_games() {
  bool again = true;
  while (again && !quit_requested()) {
    start_new_game();
    again = play();
  }
}

bool Game::show_help() {
  empty_key_queue();
  show_next_frame_whole();
  draw_help();
  // While the 2 that opened the page is held, the keyboard repeats it in the key queue
  // (X11 from about 0.66 s on, Windows from 0.25 s). A 2 that reaches the queue before a
  // look at the empty queue has found the key up is such a repeat, even when the key
  // has been let go since, and does not leave the page; once the key has been seen up,
  // a 2 is a new press and does.
  bool opening_held = key[help_key];
  for (;;) {
    if (frame_timer_running()) {
      while (!keypressed()) {
        if (quit_requested()) return false;
        if (!key[help_key]) opening_held = false;
        wait_for_frame_tick();
        refresh_screen();
      }
    } else if (!keypressed() && !key[help_key]) {
      opening_held = false;
    }
    if (quit_requested()) return false;
    const int pressed = readkey() >> 8;
    if (!opening_held || pressed != help_key) return opening_held;
  }
}

void Game::draw_help() {
  clear_to_color(back_buffer, makecol(255, 255, 255));
  blit(background, back_buffer, 0, 0, 0, 0, background->w, background->h);
  textprintf_ex(back_buffer, title_font, 250, 30, text_color, -1, "!HELP!");
  int y = 100;
  for (const char *line : help_story) {
    textout_ex(back_buffer, font, line, 30, y, text_color, -1);
    y += 20;
  }
  textprintf_ex(back_buffer, font, 30, 260, text_color, -1, "CONTROLS:");
  rect(back_buffer, 25, 280, 570, 365, text_color);
  y = 290;
  for (const char *line : help_controls) {
    textout_ex(back_buffer, font, line, 30, y, text_color, -1);
    y += 20;
  }
  show_back_buffer();
}
