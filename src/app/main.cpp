// The entry: one Game, the display, the menu, and a clean teardown on every path.
#include "app/game.h"
#include "app/graphics.h"

int main() {
  Game *game = new Game();
  if (game->started() && load_graphics() == 0) game->run();
  delete game;
  return 0;
}
END_OF_MAIN()
