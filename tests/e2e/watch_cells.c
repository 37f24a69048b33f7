/* Watches a grid of 20x20 cells of the root window for a while and prints a line each
 * time the set of covered cells changes: the milliseconds since the start and the first
 * and last column and row covered ("-1 -1 -1 -1" for none). A cell is covered when its
 * inner 12x12 pixels differ from the reference (the empty picture of the same region,
 * 8-bit RGB, row by row) by more than 40 steps on average. The screen is read about
 * every 2 ms, so the times are those of the frames as they reach the screen.
 *
 * Usage: watch_cells X Y COLUMNS ROWS REFERENCE.rgb MILLISECONDS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  if (!mask) return 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return (int)(((pixel >> shift) & mask) * 255 / mask);
}

int main(int argc, char **argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s X Y COLUMNS ROWS REFERENCE.rgb MILLISECONDS\n", argv[0]);
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]), cols = atoi(argv[3]), rows = atoi(argv[4]);
  const long long duration = atoll(argv[6]);
  const int w = cols * 20, h = rows * 20;
  unsigned char *ref = malloc((size_t)w * h * 3);
  FILE *f = fopen(argv[5], "rb");
  if (!ref || !f || fread(ref, 3, (size_t)w * h, f) != (size_t)w * h) {
    fprintf(stderr, "watch_cells: cannot read %d x %d RGB pixels from %s\n", w, h, argv[5]);
    return 2;
  }
  fclose(f);
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "watch_cells: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  int *covered = calloc((size_t)cols * rows, sizeof(int));
  int last[4] = {-2, -2, -2, -2};
  const long long start = now_ms();
  const struct timespec pause = {0, 2000000};
  for (long long t = 0; t <= duration; t = now_ms() - start) {
    XImage *image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return 1;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        long difference = 0;
        for (int j = 4; j < 16; ++j) {
          for (int i = 4; i < 16; ++i) {
            const int px = c * 20 + i, py = r * 20 + j;
            const unsigned long p = XGetPixel(image, px, py);
            const unsigned char *q = ref + ((size_t)py * w + px) * 3;
            difference += abs(channel(p, image->red_mask) - q[0]) + abs(channel(p, image->green_mask) - q[1]) +
                          abs(channel(p, image->blue_mask) - q[2]);
          }
        }
        covered[r * cols + c] = difference > 40L * 3 * 144;
      }
    }
    XDestroyImage(image);
    int box[4] = {-1, -1, -1, -1};  /* first column, last column, first row, last row */
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (!covered[r * cols + c]) continue;
        if (box[0] < 0 || c < box[0]) box[0] = c;
        if (c > box[1]) box[1] = c;
        if (box[2] < 0) box[2] = r;
        box[3] = r;
      }
    }
    if (memcmp(box, last, sizeof box) != 0) {
      printf("%lld %d %d %d %d\n", t, box[0], box[1], box[2], box[3]);
      fflush(stdout);
      memcpy(last, box, sizeof box);
    }
    nanosleep(&pause, NULL);
  }
  XCloseDisplay(display);
  return 0;
}
