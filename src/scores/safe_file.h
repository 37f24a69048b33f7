// Reading and replacing a small text file that several games share, so that no save is
// lost or half-written and nothing but the file itself is ever read or written.
//
// Reading opens only a regular file, without waiting on anything else. Replacing writes
// the lines to a temporary file of its own beside the file (created exclusively, never
// through a link), gives it the file's permission bits and owner, syncs it and renames it
// over the file, then syncs the folder. A link to the file stays a link: the file it leads
// to is the one replaced. In a folder where no file can be created, a file the player may
// write is rewritten in place instead. ReplaceLock keeps other games out meanwhile.
#pragma once

// The library's configuration alone, for its platform macros: this file knows nothing
// else of it, and its Windows part includes <windows.h>, which the whole of allegro.h
// would clash with.
#include <allegro/base.h>

#include <cstdio>
#include <string>
#include <vector>

// The steps of writing a file, one pointer per step, so that a test can make any single
// step fail. Each reports success, and failure with errno set; create and open_in_place
// report failure with nullptr.
struct FileOps {
  // A new file with the given permission bits (less the umask), text mode; fails with
  // EEXIST when anything is at `path`, a link or a directory included.
  FILE *(*create)(const char *path, int mode);
  // The permission bits and, where the player may set it, the owner of `original`.
  bool (*copy_attributes)(FILE *file, const char *original);
  bool (*write_line)(FILE *file, const std::string &line);  // the line and a line end
  bool (*flush)(FILE *file);                                // down to the disk
  bool (*close)(FILE *file);                                // always releases the file
  bool (*rename)(const char *from, const char *to);         // replaces an existing `to`
  bool (*remove)(const char *path);
  bool (*sync_folder)(const char *folder);                  // a rename down to the disk
  // The existing file for writing from its start, its old contents still there.
  FILE *(*open_in_place)(const char *path);
  bool (*truncate)(FILE *file);  // the file ends where the writing stands
};

// The real thing, through stdio and the platform's own calls.
extern const FileOps stdio_file_ops;

// Opens `path` for reading in binary mode if it is a regular file (following links), and
// never waits: a FIFO, a device or a directory gives nullptr, as does a file that cannot
// be opened. `missing` tells whether nothing at all is there.
FILE *open_regular_file(const std::string &path, bool &missing);

// Whether `name` (a name without folder) is one of the temporary files of a file named
// `base`: "<base>.<16 hex digits>.tmp".
bool is_temporary_name(const std::string &name, const std::string &base);

// Writes `lines`, each followed by a line end, so that the file `path` leads to holds
// them, and nothing else. Writes nothing and answers false when something that is not a
// regular file is there, or a file the player may not write. On any other failure the
// temporary file is removed, the file is left as it was (except after a failure while
// writing in place) and the result is false. On false, `error` (when given) receives the
// errno of the step that failed, never 0: EACCES for a file or folder the player may not
// write, ENOSPC for a full disk, EROFS for a read-only file system, EISDIR for a folder in
// the file's place. Call it with a ReplaceLock on `path` held.
bool replace_file_lines(const std::string &path, const std::vector<std::string> &lines,
                        const FileOps &ops = stdio_file_ops, int *error = nullptr);

// While it lives, no other game replaces the file `path` leads to: it locks that file's
// folder (POSIX) or a lock file beside it (Windows), waiting a few seconds at most for a
// game that holds it. Once it holds the lock it removes the temporary files of that file
// that are some minutes old: a game only leaves one behind when it ended in a save.
class ReplaceLock {
 public:
  explicit ReplaceLock(const std::string &path);
  ~ReplaceLock();
  ReplaceLock(const ReplaceLock &) = delete;
  ReplaceLock &operator=(const ReplaceLock &) = delete;

  bool held() const { return held_; }

  static constexpr int wait_ms = 10000;      // then the save goes ahead without it
  static constexpr int stale_minutes = 10;   // a temporary file older than this is left over

 private:
  bool held_ = false;
#ifdef ALLEGRO_WINDOWS
  void *handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};
