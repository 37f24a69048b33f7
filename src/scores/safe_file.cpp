#include "scores/safe_file.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

FILE *stdio_create(const char *path) { return std::fopen(path, "w"); }

bool stdio_write_line(FILE *file, const std::string &line) {
  // fwrite rather than fputs: a line read from an edited file may hold a NUL byte.
  return std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
         std::fputc('\n', file) != EOF;
}

bool stdio_flush(FILE *file) {
  if (std::fflush(file) != 0) return false;
  // Without this a crash of the system could leave the renamed file empty.
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

bool stdio_close(FILE *file) { return std::fclose(file) == 0; }

bool stdio_rename(const char *from, const char *to) {
#ifdef _WIN32
  // rename() there refuses to replace an existing file.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from, to) == 0;
#endif
}

bool stdio_remove(const char *path) { return std::remove(path) == 0; }

}  // namespace

const FileOps stdio_file_ops = {stdio_create, stdio_write_line, stdio_flush,
                                stdio_close,  stdio_rename,     stdio_remove};

std::string temporary_path(const std::string &path) { return path + ".tmp"; }

bool replace_file_lines(const std::string &path, const std::vector<std::string> &lines,
                        const FileOps &ops) {
  const std::string temporary = temporary_path(path);
  FILE *file = ops.create(temporary.c_str());
  if (!file) return false;  // nothing of ours to remove

  bool ok = true;
  for (const std::string &line : lines) {
    if (!ops.write_line(file, line)) {
      ok = false;
      break;
    }
  }
  if (ok) ok = ops.flush(file);
  // Closed on every path; a failed close may have lost buffered data.
  if (!ops.close(file)) ok = false;
  if (ok) ok = ops.rename(temporary.c_str(), path.c_str());
  if (!ok) ops.remove(temporary.c_str());
  return ok;
}
