// Paths are wide throughout: a player's folder or the program's may have any letters
// (C:\Users\Jürgen\AppData\Roaming), and only the wide calls take them all.
#include "platform/data_folder.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const wchar_t folder_name[] = L"Tessora";
const wchar_t datafile_name[] = L"gamegfx.dat";
const wchar_t scores_name[] = L"highs.dat";

std::string utf8(const std::wstring &text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &out[0], size, nullptr, nullptr);
  return out;
}

// The system's own words for an error, without the line end it puts after them.
std::string system_words(DWORD error) {
  wchar_t *text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring words = length ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
  return words.empty() ? "error " + std::to_string(error) : utf8(words);
}

// The folder tessora.exe is in; empty when the system does not say.
std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut short: a longer path than the buffer
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// %APPDATA%: the roaming application data folder, as the shell names it.
std::wstring application_data(std::string &problem) {
  wchar_t *path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path);
  std::wstring folder = SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
  CoTaskMemFree(path);
  if (folder.empty()) {
    problem = "There is no folder for the game's files!\nWindows names no application data folder (%APPDATA%):\n" +
              system_words(static_cast<DWORD>(result));
  }
  return folder;
}

bool is_file(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_folder(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether nothing at all has that name (not a file, a folder, nor anything unreadable).
bool is_missing(const std::wstring &path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The file's bytes; opened tells whether it could be opened.
std::vector<char> contents(const std::wstring &path, bool &opened) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  opened = in.is_open();
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool same_contents(const std::wstring &a, const std::wstring &b) {
  bool opened_a = false, opened_b = false;
  const std::vector<char> bytes_a = contents(a, opened_a);
  const std::vector<char> bytes_b = contents(b, opened_b);
  return opened_a && opened_b && bytes_a == bytes_b;
}

// Copies the file from to a new file beside to, then gives that one the name to: the
// name stands for the old file or the whole new one, never half a file. With replace,
// an old file of that name is replaced; without, it is kept. The copy is writable even
// where the original was marked read-only. Returns the system's error, or 0.
DWORD copy_whole(const std::wstring &from, const std::wstring &to, bool replace) {
  const std::wstring part = to + L".new." + std::to_wstring(GetCurrentProcessId());
  if (!CopyFileW(from.c_str(), part.c_str(), FALSE)) {
    const DWORD error = GetLastError();
    DeleteFileW(part.c_str());
    return error;
  }
  const DWORD attributes = GetFileAttributesW(part.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(part.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(part.c_str(), to.c_str(), flags)) {
    const DWORD error = GetLastError();
    DeleteFileW(part.c_str());
    return error;
  }
  return 0;
}

}  // namespace

std::string enter_data_folder() {
  const std::wstring program = program_folder();
  if (program.empty()) return "Could not find the folder of tessora.exe!\n" + system_words(GetLastError());
  std::string problem;
  const std::wstring parent = application_data(problem);
  if (parent.empty()) return problem;
  const std::wstring folder = parent + L"\\" + folder_name;
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    const DWORD error = GetLastError();
    if (!is_folder(folder)) {
      const std::string why =
          error == ERROR_ALREADY_EXISTS ? "A file of that name is in the way." : system_words(error);
      return "Could not make the folder for the game's files!\n" + utf8(folder) + "\n" + why;
    }
  }

  const std::wstring datafile = program + L"\\" + datafile_name;
  const std::wstring datafile_copy = folder + L"\\" + datafile_name;
  if (!is_file(datafile)) {
    return "Could not find the file gamegfx.dat!\nIt belongs beside tessora.exe, in\n" + utf8(program);
  }
  if (!same_contents(datafile, datafile_copy)) {
    // Another start of the game may have put the same file there first, and be reading it
    // (a file being read cannot be replaced).
    const DWORD error = copy_whole(datafile, datafile_copy, true);
    if (error && !same_contents(datafile, datafile_copy)) {
      return "Could not copy gamegfx.dat into the folder for the game's files!\n" + utf8(folder) + "\n" +
             system_words(error);
    }
  }

  // An earlier version kept the scores beside the program. Its table is taken over once;
  // another start that took it over meanwhile keeps its own.
  const std::wstring old_scores = program + L"\\" + scores_name;
  const std::wstring scores = folder + L"\\" + scores_name;
  if (is_file(old_scores) && is_missing(scores)) {
    if (const DWORD error = copy_whole(old_scores, scores, false)) {
      if (is_missing(scores)) {
        return "Could not take over the high scores of an earlier version!\n" + utf8(old_scores) +
               "\ncould not be copied into " + utf8(folder) + "\n" + system_words(error);
      }
    }
  }

  if (!SetCurrentDirectoryW(folder.c_str())) {
    return "Could not enter the folder for the game's files!\n" + utf8(folder) + "\n" + system_words(GetLastError());
  }
  return std::string();
}

#else

std::string enter_data_folder() { return std::string(); }

#endif
