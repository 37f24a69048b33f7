// Replacing a small text file without ever leaving a half-written one: the lines go to
// a temporary file beside it, which is renamed over it only once every write, the flush
// and the close have succeeded.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The steps of writing a file, one pointer per step, so that a test can make any single
// step fail. Each reports success; create reports failure with nullptr.
struct FileOps {
  FILE *(*create)(const char *path);                       // new or emptied, text mode
  bool (*write_line)(FILE *file, const std::string &line);  // the line and a line end
  bool (*flush)(FILE *file);                                // down to the disk
  bool (*close)(FILE *file);                                // always releases the file
  bool (*rename)(const char *from, const char *to);         // replaces an existing `to`
  bool (*remove)(const char *path);
};

// The real thing, through stdio (and the platform's call where stdio falls short).
extern const FileOps stdio_file_ops;

// The temporary file that replace_file_lines writes beside `path`.
std::string temporary_path(const std::string &path);

// Writes `lines`, each followed by a line end, to the temporary file and renames it over
// `path`. On any failure the temporary file is removed, `path` is left as it was and the
// result is false.
bool replace_file_lines(const std::string &path, const std::vector<std::string> &lines,
                        const FileOps &ops = stdio_file_ops);
