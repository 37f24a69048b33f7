/* Prints the pointer image that the X server shows now (XFixes):
 *   WIDTH HEIGHT XHOT YHOT BLOCKS
 * BLOCKS is 1 when the image is made of uniform squares of K by K pixels (K the first
 * argument, 1 unless given), 0 when not. Exits 1 without a display or XFixes. */
#include <stdio.h>
#include <stdlib.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

int main(int argc, char **argv) {
  int k = argc > 1 ? atoi(argv[1]) : 1;
  Display *display = XOpenDisplay(NULL);
  int event_base, error_base;
  if (!display || k < 1 || !XFixesQueryExtension(display, &event_base, &error_base)) return 1;
  XFixesCursorImage *image = XFixesGetCursorImage(display);
  if (!image) return 1;
  int blocks = image->width % k == 0 && image->height % k == 0;
  for (int y = 0; blocks && y < image->height; ++y) {
    for (int x = 0; blocks && x < image->width; ++x) {
      unsigned long corner = image->pixels[(y - y % k) * image->width + (x - x % k)];
      if (image->pixels[y * image->width + x] != corner) blocks = 0;
    }
  }
  printf("%d %d %d %d %d\n", image->width, image->height, image->xhot, image->yhot, blocks);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
