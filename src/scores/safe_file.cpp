#include "scores/safe_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <thread>

#ifdef ALLEGRO_WINDOWS
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The stream for a descriptor just opened; the descriptor is closed when none can be made.
FILE *stream_of(int fd, const char *mode) {
  if (fd < 0) return nullptr;
#ifdef ALLEGRO_WINDOWS
  FILE *file = _fdopen(fd, mode);
  if (!file) _close(fd);
#else
  FILE *file = fdopen(fd, mode);
  if (!file) close(fd);
#endif
  return file;
}

#ifdef ALLEGRO_WINDOWS

FILE *stdio_create(const char *path, int) {
  return stream_of(_open(path, _O_CREAT | _O_EXCL | _O_WRONLY | _O_TEXT | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE),
                   "w");
}

// A new file there takes the folder's permissions; there is no owner to keep.
bool stdio_copy_attributes(FILE *, const char *) { return true; }

FILE *stdio_open_in_place(const char *path) {
  return stream_of(_open(path, _O_WRONLY | _O_TEXT | _O_NOINHERIT), "w");
}

bool stdio_truncate(FILE *file) {
  if (std::fflush(file) != 0) return false;
  const __int64 end = _ftelli64(file);
  return end >= 0 && _chsize_s(_fileno(file), end) == 0;
}

// The errno that the C library gives a failed call of Windows, as its own rename()
// would, so that the reason of a failed save reads the same on every system.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    default:
      return EIO;
  }
}

bool stdio_rename(const char *from, const char *to) {
  // rename() there refuses to replace an existing file; write-through makes the
  // rename itself reach the disk before the call returns. A file that another game
  // has open for reading cannot be replaced until it is closed, a moment later.
  for (int waited = 0;; waited += 10) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || waited >= 2000) {
      errno = errno_of(error);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH has done it.
bool stdio_sync_folder(const char *) { return true; }

bool may_write(const std::string &path) { return _access(path.c_str(), 2) == 0; }

#else

FILE *stdio_create(const char *path, int mode) {
  // O_EXCL fails on anything already there, a dangling link included; O_NOFOLLOW says so.
  return stream_of(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode)),
                   "w");
}

bool stdio_copy_attributes(FILE *file, const char *original) {
  struct stat st;
  if (stat(original, &st) != 0) return false;
  const int fd = fileno(file);
  // The owner first, since a change of owner clears the set-user and set-group bits. A
  // player may only give the file a group of their own, and often not even that: the
  // new file then stays theirs.
  if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
  }
  return fchmod(fd, st.st_mode & 07777) == 0;
}

FILE *stdio_open_in_place(const char *path) {
  // O_NONBLOCK: should a FIFO have taken the file's place, the open fails instead of
  // waiting for a reader.
  const int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  return stream_of(fd, "w");  // no truncation: that happens at open time only
}

bool stdio_truncate(FILE *file) {
  if (std::fflush(file) != 0) return false;
  const off_t end = ftello(file);
  return end >= 0 && ftruncate(fileno(file), end) == 0;
}

bool stdio_rename(const char *from, const char *to) { return std::rename(from, to) == 0; }

// The rename is a change of the folder: without this a power cut could bring back the
// folder as it was, or with neither name.
bool stdio_sync_folder(const char *folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool may_write(const std::string &path) { return access(path.c_str(), W_OK) == 0; }

#endif

bool stdio_write_line(FILE *file, const std::string &line) {
  // fwrite rather than fputs: a line read from an edited file may hold a NUL byte.
  return std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
         std::fputc('\n', file) != EOF;
}

bool stdio_flush(FILE *file) {
  if (std::fflush(file) != 0) return false;
  // Without this a crash of the system could leave the renamed file empty.
#ifdef ALLEGRO_WINDOWS
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

bool stdio_close(FILE *file) { return std::fclose(file) == 0; }

bool stdio_remove(const char *path) { return std::remove(path) == 0; }

fs::path folder_of(const fs::path &file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// 16 hex digits that no other game is likely to pick; an exclusive create settles the
// rest.
std::string random_hex() {
  static std::mt19937_64 generator = [] {
    std::random_device device;
    int on_the_stack = 0;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seed{device(), device(), static_cast<unsigned>(now),
                       static_cast<unsigned>(now >> 32),
                       static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&on_the_stack))};
    return std::mt19937_64(seed);
  }();
  static const char digits[] = "0123456789abcdef";
  std::uint64_t value = generator();
  std::string hex(16, '0');
  for (char &c : hex) {
    c = digits[value & 0xf];
    value >>= 4;
  }
  return hex;
}

// The first failure among a save's steps, by the errno the failing step left (EIO when
// it left none): what the player is told.
struct Failure {
  int error = 0;

  template <typename Call>
  bool step(Call &&call) {
    errno = 0;
    const bool ok = call();
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
  }
  bool fail(int code) {
    if (error == 0) error = code;
    return false;
  }
};

bool write_lines(FILE *file, const std::vector<std::string> &lines, const FileOps &ops,
                 Failure &failure) {
  for (const std::string &line : lines) {
    if (!failure.step([&] { return ops.write_line(file, line); })) return false;
  }
  return true;
}

// For a folder where no new file can be made: the file is rewritten where it is. A
// failure here can leave it damaged; there is no other way to save.
bool rewrite_in_place(const std::string &path, const std::vector<std::string> &lines,
                      const FileOps &ops, Failure &failure) {
  FILE *file = nullptr;
  if (!failure.step([&] { return (file = ops.open_in_place(path.c_str())) != nullptr; })) return false;
  bool ok = write_lines(file, lines, ops, failure) &&
            failure.step([&] { return ops.truncate(file); }) &&
            failure.step([&] { return ops.flush(file); });
  if (!failure.step([&] { return ops.close(file); })) ok = false;
  return ok;
}

void remove_stale_temporaries(const fs::path &folder, const std::string &base) {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!is_temporary_name(it->path().filename().string(), base)) continue;
    std::error_code e;
    // Only what a save of ours leaves: a regular file, not a link or anything else.
    if (it->symlink_status(e).type() != fs::file_type::regular) continue;
    const auto modified = fs::last_write_time(it->path(), e);
    if (e || now - modified < std::chrono::minutes(ReplaceLock::stale_minutes)) continue;
    fs::remove(it->path(), e);
  }
}

// The file that `path` leads to through any links; `path` itself when it is no link.
std::string link_target(const std::string &path) {
  fs::path file = path;
  // As many links as the system itself follows; a longer chain fails to open anyway.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error))) break;
    const fs::path to = fs::read_symlink(file, error);
    if (error) break;
    file = to.is_absolute() ? to : folder_of(file) / to;
  }
  return file.string();
}

// replace_file_lines, keeping the errno of the step that failed.
bool replace_lines(const std::string &path, const std::vector<std::string> &lines,
                   const FileOps &ops, Failure &failure) {
  const fs::path target = link_target(path);
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  const bool exists = status.type() != fs::file_type::not_found;
  // Anything but a regular file (or what cannot even be looked at) is never written.
  if (exists && status.type() != fs::file_type::regular) {
    if (error) return failure.fail(error.value());
    return failure.fail(status.type() == fs::file_type::directory ? EISDIR : EINVAL);
  }
  if (exists && !failure.step([&] { return may_write(target.string()); })) return false;

  const fs::path folder = folder_of(target);
  const int mode = exists ? static_cast<int>(status.permissions() & fs::perms::mask) : 0666;
  std::string temporary;
  FILE *file = nullptr;
  int create_error = 0;
  for (int attempt = 0; !file && attempt < 100; ++attempt) {
    temporary = (folder / (target.filename().string() + "." + random_hex() + ".tmp")).string();
    errno = 0;
    file = ops.create(temporary.c_str(), mode);
    create_error = errno != 0 ? errno : EIO;
    if (!file && create_error != EEXIST) break;  // only a name in use is worth another try
  }
  if (!file) {
    if (exists && (create_error == EACCES || create_error == EPERM)) {
      return rewrite_in_place(target.string(), lines, ops, failure);
    }
    return failure.fail(create_error);  // nothing of ours to remove
  }

  bool ok = !exists || failure.step([&] { return ops.copy_attributes(file, target.string().c_str()); });
  if (ok) ok = write_lines(file, lines, ops, failure);
  if (ok) ok = failure.step([&] { return ops.flush(file); });
  // Closed on every path; a failed close may have lost buffered data.
  if (!failure.step([&] { return ops.close(file); })) ok = false;
  bool renamed = false;
  int rename_error = 0;
  if (ok) {
    errno = 0;
    renamed = ops.rename(temporary.c_str(), target.string().c_str());
    rename_error = errno != 0 ? errno : EIO;
  }
  if (!renamed) {
    ops.remove(temporary.c_str());
    // A shared folder with the sticky bit lets nobody replace another's file, though
    // the file itself may be writable.
    if (ok && exists && (rename_error == EACCES || rename_error == EPERM)) {
      return rewrite_in_place(target.string(), lines, ops, failure);
    }
    return ok ? failure.fail(rename_error) : false;
  }
  // The new table is in place whether or not this succeeds.
  ops.sync_folder(folder.string().c_str());
  return true;
}

}  // namespace

const FileOps stdio_file_ops = {stdio_create, stdio_copy_attributes, stdio_write_line,
                                stdio_flush,  stdio_close,           stdio_rename,
                                stdio_remove, stdio_sync_folder,     stdio_open_in_place,
                                stdio_truncate};

FILE *open_regular_file(const std::string &path, bool &missing) {
  missing = false;
#ifdef ALLEGRO_WINDOWS
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    missing = errno == ENOENT;
    return nullptr;
  }
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return nullptr;
  }
  return stream_of(fd, "rb");
#else
  // O_NONBLOCK: the open of a FIFO would otherwise wait for a writer, for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return stream_of(fd, "rb");
#endif
}

bool is_temporary_name(const std::string &name, const std::string &base) {
  const std::string suffix = ".tmp";
  const size_t digits = 16;
  if (name.size() != base.size() + 1 + digits + suffix.size()) return false;
  if (name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = base.size() + 1; i < base.size() + 1 + digits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool replace_file_lines(const std::string &path, const std::vector<std::string> &lines,
                        const FileOps &ops, int *error) {
  Failure failure;
  const bool saved = replace_lines(path, lines, ops, failure);
  if (error) *error = saved ? 0 : failure.error;
  return saved;
}

ReplaceLock::ReplaceLock(const std::string &path) {
  const fs::path target = link_target(path);
#ifdef ALLEGRO_WINDOWS
  // A file beside it, for the lock alone; a folder where it cannot be made goes without.
  const std::string lock_path = target.string() + ".lock";
  HANDLE handle = CreateFileA(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  handle_ = handle;
  for (int waited = 0;; waited += 5) {
    OVERLAPPED whole = {};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
      held_ = true;
      break;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION || waited >= wait_ms) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
#else
  // The folder, not the file: a rename replaces the file, and a game that opened the old
  // one would hold a lock nobody else sees. A folder can be locked where no file can be
  // created in it.
  fd_ = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  for (int waited = 0;; waited += 5) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      break;
    }
    if (errno != EWOULDBLOCK || waited >= wait_ms) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
#endif
  if (held_) remove_stale_temporaries(folder_of(target), target.filename().string());
}

ReplaceLock::~ReplaceLock() {
#ifdef ALLEGRO_WINDOWS
  if (handle_) {
    if (held_) {
      OVERLAPPED whole = {};
      UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &whole);
    }
    CloseHandle(static_cast<HANDLE>(handle_));
  }
#else
  if (fd_ >= 0) close(fd_);  // and with it the lock
#endif
}
