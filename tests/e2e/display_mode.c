/* What a DPI-aware program reads of the display under Windows (run under wine): the
 * primary display's current mode, the dpi it is told, and the primary work area.
 *
 *   display_mode.exe
 *
 * Prints "mode: WxH BPP bpp", "dpi: N" and "work area: X Y W H". Exits 1 when the mode
 * cannot be read. */
#include <windows.h>
#include <stdio.h>

int main(void) {
  SetProcessDPIAware();
  DEVMODEW mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &mode)) {
    printf("no current display mode (error %lu)\n", GetLastError());
    return 1;
  }
  printf("mode: %lux%lu %lu bpp\n", mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel);
  HDC screen = GetDC(NULL);
  printf("dpi: %d\n", GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(NULL, screen);
  RECT work;
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    printf("work area: %ld %ld %ld %ld\n", work.left, work.top, work.right - work.left, work.bottom - work.top);
  }
  return 0;
}
