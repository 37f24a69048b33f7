#include "app/datafile_check.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/seal.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

std::string check_seal(const char *path, bool &sealed) {
  sealed = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();  // the loader reports what it cannot open
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < seal_size) return std::string();
  const unsigned char *trailer = bytes.data() + bytes.size() - seal_size;
  if (std::memcmp(trailer, seal_magic, seal_magic_size) != 0) return std::string();
  sealed = true;
  std::uint64_t stored = 0;
  for (std::size_t i = seal_magic_size; i < seal_size; ++i) stored = (stored << 8) | trailer[i];
  if (seal_hash(bytes.data(), bytes.size() - seal_size) != stored) {
    return "gamegfx.dat is damaged: its contents do not match its checksum.";
  }
  return std::string();
}

std::string probe_load(const char *path) {
#ifdef _WIN32
  (void)path;
  return std::string();
#else
  const pid_t child = fork();
  if (child < 0) return std::string();  // no probe; the load itself follows
  if (child == 0) {
    // The library's own handlers would shut it down on a crash, and with it the
    // parent's connection to the display: let a crash here end this process alone.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGQUIT}) signal(sig, SIG_DFL);
    DATAFILE *data = load_datafile(path);
    _exit(data ? 0 : 1);  // no atexit handlers: they belong to the parent
  }
  int status = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return std::string();
    if (waited_ms >= 10000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "gamegfx.dat is damaged: reading it does not come to an end.";
    }
    usleep(10000);
  }
  if (WIFSIGNALED(status)) return "gamegfx.dat is damaged: its objects cannot be read.";
  return std::string();
#endif
}

bool marked_as_sealed(const DATAFILE *data) {
  if (data[0].type != DAT_DATA || data[0].size < static_cast<long>(sizeof sealed_marker - 1)) return false;
  return std::memcmp(data[0].dat, sealed_marker, sizeof sealed_marker - 1) == 0;
}
