// The picture of a game in play, composed in back_buffer and copied whole.
#include "app/game.h"
#include "app/graphics.h"
#include "app/screen_copy.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "play/play_picture.h"

namespace {

// What the last frame composed showed.
PlayPicture composed;

}  // namespace

// Composes from back to front, so each step covers what lies under it: the settled board goes over
// the piece, and the text over both.
void Game::draw_frame() {
  blit(background, back_buffer, 0, 0, 0, 0, background->w, background->h);
  blit(well_picture, back_buffer, 0, 0, 200, 20, well_picture->w, well_picture->h);
  masked_blit(preview_bitmap, back_buffer, 0, 0, 450, 120, preview_bitmap->w, preview_bitmap->h);
  piece->draw();
  board->draw();
  draw_hud();
  show_back_buffer();
  // From here back_buffer no longer holds the frame just shown, so the picture must be composed
  // again before any further copy.
  clear_to_color(back_buffer, makecol(128, 128, 128));
}

void Game::draw_frame_if_changed() {
  // The comparison comes first so that it sees the game on every call. A due copy composes even an
  // unchanged picture, because draw_frame left the buffer grey.
  if (composed.take(*this) || screen_copy_due()) draw_frame();
}

// The background colour -1 draws the letters alone, leaving the picture visible between them.
void Game::draw_hud() {
  textprintf_ex(back_buffer, title_font, 20, 50, text_color, -1, "Score:");
  textprintf_ex(back_buffer, title_font, 20, 100, text_color, -1, "%d", score);
  textprintf_ex(back_buffer, title_font, 450, 50, text_color, -1, "Next:");
  textprintf_ex(back_buffer, font, 20, 200, text_color, -1, "Clear all lines(x)");
  textprintf_ex(back_buffer, font, 20, 210, text_color, -1, "powers left:%d", clear_all_powers);
  textprintf_ex(back_buffer, font, 20, 250, text_color, -1, "Clear bottom line(c)");
  textprintf_ex(back_buffer, font, 20, 260, text_color, -1, "powers left:%d", clear_bottom_powers);
  if (paused) textprintf_ex(back_buffer, title_font, 440, 400, text_color, -1, "PAUSED");
}
