/* Reads the text of a program's message box through Windows' own calls (run under
 * wine, in the program's prefix) and closes the box with its OK button, as a player
 * would.
 *
 *   read_message_box.exe TITLE SECONDS
 *
 * Waits up to SECONDS for a top-level dialog window titled TITLE, prints the text of
 * its longest static control in UTF-8 (CR LF as LF) and presses OK. Exits 1 when no
 * such box showed in time. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static wchar_t text[4096];

static BOOL CALLBACK longest_static(HWND child, LPARAM found) {
  wchar_t class_name[32], here[4096];
  (void)found;
  if (GetClassNameW(child, class_name, 32) && _wcsicmp(class_name, L"Static") == 0 &&
      GetWindowTextW(child, here, 4096) > (int)wcslen(text)) {
    wcscpy(text, here);
  }
  return TRUE;
}

int main(int argc, char **argv) {
  wchar_t title[256];
  if (argc != 3 || !MultiByteToWideChar(CP_ACP, 0, argv[1], -1, title, 256)) {
    fprintf(stderr, "usage: read_message_box TITLE SECONDS\n");
    return 2;
  }
  HWND box = NULL;
  for (int waited = 0; !box && waited <= atoi(argv[2]) * 10; ++waited) {
    box = FindWindowW(L"#32770", title);
    if (!box) Sleep(100);
  }
  if (!box) return 1;
  EnumChildWindows(box, longest_static, 0);
  static char out[4 * 4096];
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
  for (char *c = out; *c; ++c) {
    if (*c != '\r') putchar(*c);
  }
  putchar('\n');
  fflush(stdout);
  /* What a click on OK sends the box. */
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
  return 0;
}
