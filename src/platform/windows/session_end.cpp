#include "platform/session_end.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

#include <atomic>
#include <cstdlib>

#include "platform/display_loss.h"
#include "platform/quit_request.h"

namespace {

// Set on the library's window thread, read on the main thread.
std::atomic<bool> session_ends{false};

// How long the window thread holds back its answer for the main thread to end the
// program. Windows shows its list of programs that hold up the end after about five
// seconds, and wine its own dialog after five.
constexpr DWORD end_wait_ms = 4000;

// Waits until the main thread has ended the program, up to end_wait_ms. Meanwhile
// the messages that other threads send to this one are delivered: the main thread's
// teardown calls into the window thread (the keyboard's release, for one) and would
// otherwise wait for this thread while it waits for the main thread. Posted messages
// stay queued: they could start the window's own teardown here.
void wait_for_the_end() {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const DWORD waited = GetTickCount() - start;
    if (waited >= end_wait_ms) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end_wait_ms - waited, QS_SENDMESSAGE);
  }
}

// The library calls this on its window thread before its own handling of each of the
// window's messages; 0 means handled, with *result as the answer.
int on_window_message(HWND, UINT message, WPARAM wparam, LPARAM, int *result) {
  if (message == WM_QUERYENDSESSION) {
    // The game never holds up the end: nothing it keeps is unsaved.
    *result = TRUE;
    return 0;
  }
  if (message == WM_ENDSESSION && wparam) {
    session_ends.store(true);
    request_quit();
    wait_for_the_end();
    // The main thread did not end the program in time (stuck in the teardown, say):
    // it ends here, after a save in progress, with exit status 0 all the same.
    end_for_lost_display();
  }
  return 1;
}

}  // namespace

void install_session_end() { win_set_msg_pre_proc(on_window_message); }

void end_if_session_ends() {
  // No atexit handler and no destructor: allegro_exit among them would wait for the
  // window thread, which waits for this end.
  if (session_ends.load()) std::_Exit(0);
}

#else

void install_session_end() {}

void end_if_session_ends() {}

#endif
