// The window's focus, as the library reports it through its display-switch callback.
// It runs on one of the library's own threads (on X11 its input thread, on Windows its
// window thread), so it only sets a flag that the main thread takes.
#pragma once

// Registers the callback. Call it after the graphics mode is set: Windows' drivers set
// the switch mode as they start, which drops every callback registered before.
void install_focus_watch();

// Whether the window lost the focus since the last call and the focus is still outside
// the game's windows; clears the flag.
bool take_focus_loss();

// What the callback does; tests use it in place of a real focus change.
void note_focus_loss();
