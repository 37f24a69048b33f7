// The player of the file-permission tests: nobody when the tests run as root (root
// passes every permission check), the user running them otherwise.
#pragma once

#include <sys/types.h>

#include <filesystem>

bool as_root();
uid_t player_uid();
gid_t player_gid();
// Whether root here may give a file to the player: not as root in a user namespace that
// maps no other user (unshare -r, reprotest's second build), where lchown to nobody
// fails with EINVAL. Tried once, on a file of its own.
bool root_can_give_away();
// Makes a file or folder the player's own, as the player's own files are.
void give_to_player(const std::filesystem::path &path);
