// The entry: one Game, the display, the menu, and a clean teardown on every path.
#include "app/datafile_check.h"
#include "app/game.h"
#include "app/graphics.h"

int main() {
  // The game started again to try gamegfx.dat in a process of its own ends here.
  run_as_probe_if_asked();
  Game *game = new Game();
  if (game->started() && load_graphics() == 0) game->run();
  delete game;
  return 0;
}
END_OF_MAIN()
