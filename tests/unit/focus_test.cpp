// A game whose window loses the focus pauses, as if P had been pressed; nothing else
// does. The window's callback is stood in for by note_focus_loss, and a quit request
// makes the pause one pass long, so that the test sees the frame it draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/focus.h"
#include "platform/quit_request.h"
#include "game_fixture.h"

namespace {

class FocusTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::srand(11);
    take_focus_loss();
    game->start_new_game();
  }
  void TearDown() override {
    take_focus_loss();
    forget_quit_request();
    GameFixture::TearDown();
  }

  bool shows_paused() const { return shows_text(game->title_font, "PAUSED", 440, 400); }
};

struct FocusCase {
  const char *name;
  // What happens before the next logic update.
  std::function<void(Game &)> before;
  bool pauses;
};

TEST_F(FocusTest, OnlyAGameInPlayPausesWhenTheFocusGoes) {
  const FocusCase cases[] = {
      {"the focus lost in play", [](Game &) { note_focus_loss(); }, true},
      {"the focus kept", [](Game &) {}, false},
      {"the focus lost in the menu, before the game began",
       [](Game &g) {
         note_focus_loss();
         g.start_new_game();
       },
       false},
      {"the focus lost after Esc ended the game in this batch",
       [](Game &g) {
         g.game_over = true;
         note_focus_loss();
       },
       false},
      {"the focus lost during a pause that P then ended",
       [](Game &g) {
         g.paused = true;
         g.pause_latch = 0;
         note_focus_loss();
         key[KEY_P] = 1;
         g.pause_pass();
         key[KEY_P] = 0;
         g.paused = false;
       },
       false},
  };
  for (const FocusCase &c : cases) {
    SCOPED_TRACE(c.name);
    game->start_new_game();
    c.before(*game);
    clear_to_color(screen, makecol(0, 0, 0));
    show_next_frame_whole();
    request_quit();
    update();
    forget_quit_request();
    EXPECT_EQ(shows_paused(), c.pauses) << "\"PAUSED\" on the screen";
    EXPECT_FALSE(take_focus_loss()) << "the loss is taken, by the game or by what came before it";
  }
}

}  // namespace
