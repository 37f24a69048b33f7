/* Reads back what Windows reads of a program's resources, through Windows' own calls
 * (run under wine): the version resource's fixed version and its strings, then the
 * application manifest's text.
 *
 *   read_resources.exe PROGRAM.exe
 *
 * Prints "fixed: A.B.C.D", "translation: LLLLCCCC" and a line "NAME: value" for each
 * string of the table that the first entry of its Translation names, as Explorer reads
 * it (the game's is US English, Unicode; an NSIS installer's US English, code page
 * 1252), then "manifest:" and the manifest. Exits 1 when a part is missing. */
#include <windows.h>
#include <stdio.h>

static const char *const names[] = {"ProductName", "ProductVersion", "FileVersion", "FileDescription",
                                    "LegalCopyright", "CompanyName", "OriginalFilename"};

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: read_resources PROGRAM.exe\n");
    return 2;
  }
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
  if (size == 0) {
    printf("no version resource (error %lu)\n", GetLastError());
    return 1;
  }
  char *info = (char *)HeapAlloc(GetProcessHeap(), 0, size);
  if (!info || !GetFileVersionInfoA(argv[1], 0, size, info)) return 1;
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT length = 0;
  if (!VerQueryValueA(info, "\\", (void **)&fixed, &length) || length < sizeof *fixed) return 1;
  printf("fixed: %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS), (unsigned)LOWORD(fixed->dwFileVersionMS),
         (unsigned)HIWORD(fixed->dwFileVersionLS), (unsigned)LOWORD(fixed->dwFileVersionLS));
  WORD *translation = NULL;
  if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void **)&translation, &length) || length < 4) {
    printf("no translation table\n");
    return 1;
  }
  printf("translation: %04X%04X\n", translation[0], translation[1]);
  for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
    char query[128];
    char *value = NULL;
    snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\%s", translation[0], translation[1], names[i]);
    if (VerQueryValueA(info, query, (void **)&value, &length) && value) printf("%s: %s\n", names[i], value);
  }

  HMODULE program = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!program) return 1;
  HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  if (!found) {
    printf("no manifest\n");
    return 1;
  }
  const DWORD manifest_size = SizeofResource(program, found);
  const char *manifest = (const char *)LockResource(LoadResource(program, found));
  if (!manifest) return 1;
  printf("manifest:\n");
  fwrite(manifest, 1, manifest_size, stdout);
  printf("\n");
  return 0;
}
