/* Takes the game's picture away from the screen and gives the display back, then reads
 * the screen every millisecond or so until it shows the picture of before again, and
 * prints how long that took from the moment the X server had given the display back.
 *
 *   cover  another window covers the whole screen, then goes away (Xvfb keeps no backing
 *          store: the game's window gets an Expose for all of it);
 *   unmap  the game's window is unmapped (the root shows), then mapped again;
 *   focus  the focus goes to the root window, the game's window is painted over by this
 *          client (nothing tells the game: no Expose comes), then the focus goes back to
 *          the game's window. Only the game can mend that picture, as it must when a
 *          display driver has lost what the screen showed while it was away. The paint
 *          is laid on just after the game has copied its picture to the screen of its own
 *          accord, so that its copy once a second cannot come in the interval measured;
 *  iconify the game's window is minimised through the window manager and activated again
 *          (as a task bar does); the display is back when the window is mapped again
 *          (its MapNotify reaches this client), and the window manager gives it the focus.
 *
 * Usage: lose_display MODE WINDOW REFERENCE.rgb TIMEOUT_MS
 *   REFERENCE.rgb is the whole root window (its size, 8-bit RGB, row by row) as the
 *   game showed it before. Prints "lost LOST_MS back BACK_MS" (LOST_MS from the start of
 *   the loss until the screen no longer showed the picture, BACK_MS from the return
 *   until it showed it whole again) and ends with status 0; ends with status 1 and says
 *   what it saw when the screen did not show the picture whole within TIMEOUT_MS. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *display;
static Window root;
static int width, height;
static unsigned char *reference;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000 + t.tv_nsec / 1e6;
}

static int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

static int channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  return (int)(((pixel >> shift_of(mask)) & (mask >> shift_of(mask))) * 255 / (mask >> shift_of(mask)));
}

static int near(int a, int b) { return abs(a - b) <= 10; }

/* Pixels of the screen off the reference by more than 10 steps in some channel (16-bit
 * colour comes back a few steps off; the same picture shown again is identical). A
 * screen of 8-bit channels in 32-bit pixels, as Xvfb's at depth 24, is read straight
 * from the image, which keeps a reading of the whole screen to about a millisecond. */
static long differing(void) {
  XImage *image = XGetImage(display, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "lose_display: cannot read the screen\n");
    exit(2);
  }
  const int fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                   image->green_mask == 0xff00 && image->blue_mask == 0xff;
  long n = 0;
  for (int y = 0; y < height; ++y) {
    const unsigned char *row = (const unsigned char *)image->data + (size_t)y * image->bytes_per_line;
    const unsigned char *q = reference + (size_t)y * width * 3;
    for (int x = 0; x < width; ++x, q += 3) {
      int r, g, b;
      if (fast) {
        b = row[x * 4];
        g = row[x * 4 + 1];
        r = row[x * 4 + 2];
      } else {
        const unsigned long p = XGetPixel(image, x, y);
        r = channel(p, image->red_mask);
        g = channel(p, image->green_mask);
        b = channel(p, image->blue_mask);
      }
      if (!near(r, q[0]) || !near(g, q[1]) || !near(b, q[2])) ++n;
    }
  }
  XDestroyImage(image);
  return n;
}

static void pause_ms(long ms) {
  const struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

/* Waits until the screen shows the picture whole (want_whole) or no longer does;
 * returns the time it took from `from`, or -1 after timeout_ms. */
static double wait_screen(int want_whole, double from, long timeout_ms, long *last) {
  for (;;) {
    /* The time of a reading is when it was asked for: the server takes the picture as it
     * stands when it comes to the request, at once on a screen that nothing else reads. */
    const double t = now_ms();
    const long n = differing();
    *last = n;
    if ((n == 0) == want_whole) return t - from;
    if (t - from > timeout_ms) return -1;
    pause_ms(1);
  }
}

static Window make_cover(unsigned long colour) {
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = colour;
  return XCreateWindow(display, root, 0, 0, (unsigned)width, (unsigned)height, 0, CopyFromParent, InputOutput,
                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
}

static void paint_over(Window window, GC gc) {
  XFillRectangle(display, window, gc, 0, 0, (unsigned)width, (unsigned)height);
  XSync(display, False);
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s cover|unmap|focus|iconify WINDOW REFERENCE.rgb TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  const char *mode = argv[1];
  const Window window = (Window)strtoul(argv[2], NULL, 0);
  const long timeout_ms = atol(argv[4]);
  display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "lose_display: cannot open the display\n");
    return 2;
  }
  root = DefaultRootWindow(display);
  width = DisplayWidth(display, DefaultScreen(display));
  height = DisplayHeight(display, DefaultScreen(display));
  reference = malloc((size_t)width * height * 3);
  FILE *f = fopen(argv[3], "rb");
  if (!reference || !f || fread(reference, 3, (size_t)width * height, f) != (size_t)width * height) {
    fprintf(stderr, "lose_display: cannot read %d x %d RGB pixels from %s\n", width, height, argv[3]);
    return 2;
  }
  fclose(f);

  long seen = 0;
  if (differing() != 0) {
    fprintf(stderr, "lose_display: the screen does not show the reference before the loss (%ld pixels differ)\n",
            differing());
    return 2;
  }
  /* A colour that none of the game's screens shows over a whole window. */
  const unsigned long magenta = (WhitePixel(display, DefaultScreen(display)) & 0xff00ff);
  double start = now_ms(), lost, back_at;
  Window cover = None;
  if (strcmp(mode, "cover") == 0) {
    cover = make_cover(magenta);
    XMapRaised(display, cover);
    XSync(display, False);
    lost = wait_screen(0, start, timeout_ms, &seen);
    XDestroyWindow(display, cover);
    XSync(display, False);
    back_at = now_ms();
  } else if (strcmp(mode, "unmap") == 0) {
    XUnmapWindow(display, window);
    XSync(display, False);
    lost = wait_screen(0, start, timeout_ms, &seen);
    XMapWindow(display, window);
    XSync(display, False);
    back_at = now_ms();
  } else if (strcmp(mode, "focus") == 0) {
    XGCValues values;
    values.foreground = magenta;
    /* Over the library's drawing window too, a child of the one that has the name. */
    values.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(display, window, GCForeground | GCSubwindowMode, &values);
    XSetInputFocus(display, root, RevertToPointerRoot, CurrentTime);
    paint_over(window, gc);
    lost = wait_screen(0, start, timeout_ms, &seen);
    /* The game copies its picture again once a second: once that copy has mended the
     * paint, the paint is laid on again at once, and the next such copy is a second
     * away. */
    if (lost >= 0 && wait_screen(1, now_ms(), 1500, &seen) < 0) {
      fprintf(stderr, "lose_display: the game did not copy its picture again within 1.5 s of its own accord (%ld pixels differ)\n", seen);
      return 1;
    }
    paint_over(window, gc);
    if (lost >= 0 && wait_screen(0, now_ms(), timeout_ms, &seen) < 0) lost = -1;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    back_at = now_ms();
    XFreeGC(display, gc);
  } else if (strcmp(mode, "iconify") == 0) {
    XSelectInput(display, window, StructureNotifyMask);
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
    lost = wait_screen(0, start, timeout_ms, &seen);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; /* asked for by a pager or task bar */
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    const double asked = now_ms();
    back_at = -1;
    while (back_at < 0 && now_ms() - asked < timeout_ms) {
      if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
        back_at = now_ms();
      else
        pause_ms(1);
    }
    if (lost >= 0 && back_at < 0) {
      fprintf(stderr, "lose_display: the window manager did not map the window again within %ld ms\n", timeout_ms);
      return 1;
    }
  } else {
    fprintf(stderr, "lose_display: no mode %s\n", mode);
    return 2;
  }
  if (lost < 0) {
    fprintf(stderr, "lose_display: the screen still showed the picture %ld ms after the loss\n", timeout_ms);
    return 2;
  }
  const double back = wait_screen(1, back_at, timeout_ms, &seen);
  if (back < 0) {
    printf("lost %.1f back never: %ld pixels still differ %ld ms later\n", lost, seen, timeout_ms);
    return 1;
  }
  printf("lost %.1f back %.1f\n", lost, back);
  XCloseDisplay(display);
  return 0;
}
