// Moving the game's data to and from the X server at once. Allegro's X11 port leaves
// both directions to its background thread, which looks at X every 10 ms: a frame copied
// to the screen waits in Xlib's output buffer, and a key event waits on the connection,
// until that thread comes round, some 5 ms each on average. These steps do the same work
// on the main thread, with the library's own X state and input handling under its
// display lock. Where the library has no X11 port (Windows) they do nothing.
#pragma once

// Sends the requests of a copy to the screen to the X server: called right after it.
void flush_screen_copy();
// Takes the key events the X server holds into key[], as the library's background thread
// would: called right before a logic update reads key[].
void take_pending_input();
