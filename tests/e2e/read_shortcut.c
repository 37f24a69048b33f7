/* Reads a shortcut (.lnk) through the shell's own IShellLink, as Explorer and the Start
 * menu do (run under wine): what it starts, with which arguments, in which folder, with
 * which icon.
 *
 *   read_shortcut.exe SHORTCUT.lnk
 *
 * Prints "target: ", "arguments: ", "folder: ", "icon: PATH,INDEX" and "description: "
 * lines, in UTF-8. Exits 1 when the shortcut cannot be loaded. */
#define COBJMACROS
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>

static void print(const char *name, const wchar_t *value) {
  char text[4 * MAX_PATH];
  if (!WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, NULL, NULL)) text[0] = 0;
  printf("%s: %s\n", name, text);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: read_shortcut SHORTCUT.lnk\n");
    return 2;
  }
  wchar_t file[MAX_PATH], value[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, argv[1], -1, file, MAX_PATH)) return 1;
  if (FAILED(CoInitialize(NULL))) return 1;
  IShellLinkW *link = NULL;
  IPersistFile *persist = NULL;
  if (FAILED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void **)&link)) ||
      FAILED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void **)&persist)) ||
      FAILED(IPersistFile_Load(persist, file, STGM_READ))) {
    printf("cannot load %s\n", argv[1]);
    return 1;
  }
  int index = 0;
  if (FAILED(IShellLinkW_GetPath(link, value, MAX_PATH, NULL, SLGP_RAWPATH))) value[0] = 0;
  print("target", value);
  if (FAILED(IShellLinkW_GetArguments(link, value, MAX_PATH))) value[0] = 0;
  print("arguments", value);
  if (FAILED(IShellLinkW_GetWorkingDirectory(link, value, MAX_PATH))) value[0] = 0;
  print("folder", value);
  if (FAILED(IShellLinkW_GetIconLocation(link, value, MAX_PATH, &index))) value[0] = 0;
  char icon[4 * MAX_PATH];
  if (!WideCharToMultiByte(CP_UTF8, 0, value, -1, icon, sizeof icon, NULL, NULL)) icon[0] = 0;
  printf("icon: %s,%d\n", icon, index);
  if (FAILED(IShellLinkW_GetDescription(link, value, MAX_PATH))) value[0] = 0;
  print("description", value);
  IPersistFile_Release(persist);
  IShellLinkW_Release(link);
  CoUninitialize();
  return 0;
}
