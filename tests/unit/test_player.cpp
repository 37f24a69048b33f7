/*
 * Chooses the user and group of the permission tests from the effective uid, and hands files to
 * them with lchown.
 */
#include "test_player.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

bool as_root() { return geteuid() == 0; }

uid_t player_uid() { return as_root() ? getpwnam("nobody")->pw_uid : geteuid(); }

gid_t player_gid() {
  if (!as_root()) return getegid();
  const group *nogroup = getgrnam("nogroup");
  // Without a group called nogroup, the primary group of nobody serves instead.
  return nogroup ? nogroup->gr_gid : getpwnam("nobody")->pw_gid;
}

bool root_can_give_away() {
  static const bool can = [] {
    std::string pattern = (fs::temp_directory_path() / "tessora-owner-XXXXXX").string();
    // mkstemp writes the real name over the X's, so lchown and unlink below reach this very file.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    close(fd);
    const bool given = lchown(pattern.c_str(), player_uid(), player_gid()) == 0;
    unlink(pattern.c_str());
    return given;
  }();
  return can;
}

void give_to_player(const fs::path &path) {
  if (as_root()) {
    // On a symlink, lchown changes the link itself and leaves its target alone.
    ASSERT_EQ(lchown(path.c_str(), player_uid(), player_gid()), 0) << path;
  }
}
