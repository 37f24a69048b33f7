#include "app/datafile_check.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/resources.h"
#include "app/seal.h"
#include "platform/probe_process.h"

namespace {

// The environment variable that makes the program a probe of the file it names.
const char probe_variable[] = "TESSORA_PROBE_DATAFILE";
// The probe's exit statuses.
constexpr int probe_loaded = 0;
constexpr int probe_not_loaded = 3;
constexpr int probe_no_library = 4;
constexpr int probe_no_objects = 5;
// The loader reads the whole file in well under a second; this long means it is stuck.
constexpr int probe_limit_ms = 10000;

// Whether the file, when it is a datafile, gives a count of at least one object. The
// loader sizes its table of objects by that count and writes the end marker past a
// table of none (a file cut after its first 8 bytes has a count of 0, or none at all).
bool counts_objects(const char *path) {
  PACKFILE *f = pack_fopen(path, F_READ_PACKED);
  if (!f) return true;  // the load fails by itself
  const long magic = pack_mgetl(f);
  const long count = pack_mgetl(f);
  pack_fclose(f);
  return magic != DAT_MAGIC || count >= 1;
}

}  // namespace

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
  const ProbeOutcome outcome = run_probe_process(probe_variable, path, probe_limit_ms);
  switch (outcome.kind) {
    case ProbeOutcome::not_run:
      return std::string();  // no probe; the load itself follows
    case ProbeOutcome::timed_out:
      return "gamegfx.dat is damaged: reading it does not come to an end.";
    case ProbeOutcome::killed:
      return "gamegfx.dat is damaged: its objects cannot be read.";
    case ProbeOutcome::exited:
      break;
  }
  if (outcome.status == probe_no_objects) {
    return "gamegfx.dat is damaged. It holds 0 objects; the game needs " + std::to_string(RES_OBJECT_COUNT) + ".";
  }
  // A load that ended, whether it gave a datafile or not (the load itself then says what
  // is wrong), or a probe that could not start the library: nothing found. Any other
  // status is the loader's end by other means (a sanitizer's report of a bad read).
  if (outcome.status == probe_loaded || outcome.status == probe_not_loaded || outcome.status == probe_no_library) {
    return std::string();
  }
  return "gamegfx.dat is damaged: its objects cannot be read.";
}

std::string check_before_loading(const char *path, bool &sealed) {
  const std::string problem = check_seal(path, sealed);
  if (!problem.empty() || sealed) return problem;
  return probe_load(path);
}

void run_as_probe_if_asked() {
  const char *path = std::getenv(probe_variable);
  if (!path) return;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) std::_Exit(probe_no_library);
  // After the library's start, which installs its own handlers.
  prepare_probe_process();
  // The depth the game loads at: the same conversions of the bitmaps as they load.
  set_color_depth(16);
  if (!counts_objects(path)) std::_Exit(probe_no_objects);
  DATAFILE *data = load_datafile(path);
  const int status = data ? probe_loaded : probe_not_loaded;
  if (data) unload_datafile(data);
  // No exit handlers: the library has nothing to restore here, and a sanitizer's leak
  // report at the end would turn the status into a verdict it is not.
  std::_Exit(status);
}

bool marked_as_sealed(const DATAFILE *data) {
  if (data[0].type != DAT_DATA || data[0].size < static_cast<long>(sizeof sealed_marker - 1)) return false;
  return std::memcmp(data[0].dat, sealed_marker, sizeof sealed_marker - 1) == 0;
}
