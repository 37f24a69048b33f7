/*
 * Asks the X server, through XKB, to report a held key as repeated presses with one release at the
 * end.
 */
#include "platform/key_repeat.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xalleg.h>
#include <allegro/platform/aintunix.h>

void make_key_repeat_detectable() {
  if (!_xwin.display) return;
  Bool supported = False;
  XLOCK();
  XkbSetDetectableAutoRepeat(_xwin.display, True, &supported);
  XUNLOCK();
}

#else

void make_key_repeat_detectable() {}

#endif
