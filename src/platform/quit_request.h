// Requests from the desktop to end the program: the window's close button, and the
// signals SIGTERM, SIGINT and SIGHUP. The handlers only set a flag; every screen's loop
// checks it and returns, so the program ends through its normal teardown.
#pragma once

// Installs the close-button callback and the signal handlers. Call it after
// allegro_init: the handlers replace the library's own for these signals (it keeps
// the crash signals).
void install_quit_requests();
// Whether the program has been asked to end.
bool quit_requested();
// Asks the program to end, as the handlers do.
void request_quit();
// Forgets a request (for tests, which go on after one).
void forget_quit_request();
