// highs.dat as players' machines have it: links, leftovers of crashes, permission bits,
// folders that take no new file, things that are not files, and several games saving at
// once. Each save runs in a process of its own with real files; when the tests run as
// root it runs as the user nobody, since root passes every permission check. The cases of
// a file or folder of another owner make it root's: as root directly, as an ordinary user
// through `sudo -n`; where neither works they are skipped, and say why.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "scores/high_score_table.h"
#include "scores/safe_file.h"
#include "test_player.h"

namespace fs = std::filesystem;

namespace {

const char highs[] = "highs.dat";
const std::string original = "A\n500\nB\n400\nC\n300\nD\n200\nE\n100\n";
const std::string saved = "NEW\n1000\nA\n500\nB\n400\nC\n300\nD\n200\n";
const std::string saved_into_nothing = "NEW\n1000\n\n\n\n\n\n\n\n\n";

void write_file(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(1 << 20, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The temporary files that a save left in the folder.
std::vector<std::string> temporaries(const fs::path &folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    std::error_code error;  // what a save leaves is a regular file
    if (entry.symlink_status(error).type() != fs::file_type::regular) continue;
    const std::string name = entry.path().filename().string();
    if (is_temporary_name(name, "highs.dat") || is_temporary_name(name, "scores.dat")) {
      found.push_back(name);
    }
  }
  return found;
}
const std::vector<std::string> none;

fs::path folder_of_file(const fs::path &file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Every name in the folder, sorted.
std::vector<std::string> names_in(const fs::path &folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat stat_of(const fs::path &path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

int mode_of(const fs::path &path) { return stat_of(path).st_mode & 07777; }

const char player_needed[] =
    "needs a player other than root, and root here cannot give a file to nobody (root "
    "in a user namespace that maps no other user, as unshare -r makes it)";

// Another owner's files: root's. An ordinary user changes the owner through sudo, if it
// lets them without a password; whatever sudo handed to root is handed back before the
// folder is removed (handed_to_root).
bool handed_to_root = false;

// Runs a command and gives its exit status; standard output and error are dropped.
int run_command(const std::vector<std::string> &argv) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -2;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the files of another owner can be made: as root, or through sudo without a
// password. Asked once.
bool can_make_another_owner() {
  static const bool can = as_root() ? root_can_give_away() : run_command({"sudo", "-n", "true"}) == 0;
  return can;
}

const char another_owner_needed[] =
    "needs a file or folder of another owner: run the tests as root, or as a user whom "
    "sudo lets run chown without a password";

// Makes the path root's, of the given group (the link itself, for a link).
void give_to_root(const fs::path &path, gid_t group) {
  if (as_root()) {
    ASSERT_EQ(lchown(path.c_str(), 0, group), 0) << path;
    return;
  }
  handed_to_root = true;
  ASSERT_EQ(run_command({"sudo", "-n", "chown", "-h", "0:" + std::to_string(group), path.string()}), 0)
      << "sudo -n chown root's " << path;
}

// Runs `body` as the player in a process of its own, in the working directory, and
// gives its exit status; -1 when it has not ended after 20 s (it is then killed).
int run_as_player(const std::function<int()> &body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -2;
  if (pid == 0) {
    if (as_root()) {
      const gid_t gid = player_gid();
      const uid_t uid = player_uid();
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(101);
    }
    _exit(body());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(5000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// What a game does with the file: shows the high-score screen, then stores a score of
// 1000 that beats every entry. 0 when the screen showed the rows, 1 when it did not.
int show_and_store() {
  back_buffer = create_bitmap(640, 480);
  HighScoreTable table;
  const int drawn = table.draw(font);
  table.insert(1000, "NEW");
  return drawn;
}

class ScoresFileTest : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "tessora-scores-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    handed_to_root = false;
    // Skipped where the player would be root itself, whom no permission stops.
    if (as_root() && !root_can_give_away()) GTEST_SKIP() << player_needed;
    give_to_player(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    if (handed_to_root) {
      EXPECT_EQ(run_command({"sudo", "-n", "chown", "-R", "-h",
                             std::to_string(geteuid()) + ":" + std::to_string(getegid()),
                             dir_.string()}),
                0)
          << "root's files in " << dir_ << " handed back";
    }
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, error);
    fs::remove_all(dir_, error);
    EXPECT_FALSE(fs::exists(dir_)) << "left behind";
  }

  fs::path dir_;

 private:
  fs::path old_dir_;
};

// ---------------------------------------------------------------------------------
// The file-system situations, each from a fresh folder that is the player's own.

struct Situation {
  const char *label;
  std::function<void()> set_up;  // as the test's user, in the folder
  int shown;                     // what show_and_store answers: 0 rows shown, 1 none
  std::function<void()> check;   // afterwards
};

void PrintTo(const Situation &s, std::ostream *os) { *os << s.label; }

void players_file(const fs::path &path, const std::string &bytes, int mode) {
  write_file(path, bytes);
  give_to_player(path);
  ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
}

void players_folder(const fs::path &path) {
  fs::create_directory(path);
  give_to_player(path);
}

ino_t inode_before = 0;

const Situation situations[] = {
    {"a link to another file planted at the old temporary name",
     [] {
       players_file(highs, original, 0644);
       players_file("victim", "victim\n", 0666);
       fs::create_symlink("victim", "highs.dat.tmp");
     },
     0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_EQ(read_file("victim"), "victim\n") << "written through the link";
       EXPECT_TRUE(fs::is_symlink("highs.dat.tmp"));
       EXPECT_FALSE(fs::is_symlink(highs));
     }},
    {"leftover temporary directories, of the old name and of the new pattern",
     [] {
       players_file(highs, original, 0644);
       players_folder("highs.dat.tmp");
       players_folder("highs.dat.00000000000000ff.tmp");
     },
     0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_TRUE(fs::is_directory("highs.dat.tmp"));
       EXPECT_TRUE(fs::is_directory("highs.dat.00000000000000ff.tmp"));
     }},
    {"highs.dat a link to a scores file in another folder",
     [] {
       players_folder("elsewhere");
       players_file("elsewhere/scores.dat", original, 0644);
       fs::create_symlink("elsewhere/scores.dat", highs);
     },
     0,
     [] {
       EXPECT_TRUE(fs::is_symlink(highs));
       EXPECT_EQ(fs::read_symlink(highs), "elsewhere/scores.dat");
       EXPECT_EQ(read_file("elsewhere/scores.dat"), saved);
       EXPECT_EQ(temporaries("elsewhere"), none);
     }},
    {"a chain of links, the last one absolute",
     [] {
       players_folder("elsewhere");
       players_file("elsewhere/scores.dat", original, 0644);
       fs::create_symlink(fs::absolute("elsewhere/scores.dat"), "elsewhere/last");
       fs::create_symlink("elsewhere/last", highs);
     },
     0,
     [] {
       EXPECT_EQ(fs::read_symlink(highs), "elsewhere/last");
       EXPECT_TRUE(fs::is_symlink("elsewhere/last"));
       EXPECT_EQ(read_file("elsewhere/scores.dat"), saved);
       EXPECT_EQ(temporaries("elsewhere"), none);
     }},
    {"relative links into another folder and on within it",
     [] {
       players_folder("shared");
       players_file("shared/scores-2026.dat", original, 0644);
       fs::create_symlink("scores-2026.dat", "shared/highs.dat");
       fs::create_symlink("shared/highs.dat", highs);
     },
     0,
     [] {
       EXPECT_EQ(read_file("shared/scores-2026.dat"), saved);
       EXPECT_EQ(fs::read_symlink(highs), "shared/highs.dat");
       EXPECT_EQ(fs::read_symlink("shared/highs.dat"), "scores-2026.dat");
       EXPECT_EQ(names_in("."), (std::vector<std::string>{"highs.dat", "shared"})) << "nothing new here";
       EXPECT_EQ(names_in("shared"), (std::vector<std::string>{"highs.dat", "scores-2026.dat"}));
     }},
    {"a link to a file not yet there: the file is made, the link stays",
     [] {
       players_folder("elsewhere");
       fs::create_symlink("elsewhere/scores.dat", highs);
     },
     1,
     [] {
       EXPECT_TRUE(fs::is_symlink(highs));
       EXPECT_EQ(read_file("elsewhere/scores.dat"), saved_into_nothing);
     }},
    {"mode 0444: the player may not write it, so no save",
     [] { players_file(highs, original, 0444); }, 0,
     [] {
       EXPECT_EQ(read_file(highs), original);
       EXPECT_EQ(mode_of(highs), 0444);
     }},
    {"mode 0640 kept across the save",
     [] { players_file(highs, original, 0640); }, 0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_EQ(mode_of(highs), 0640);
       EXPECT_EQ(stat_of(highs).st_uid, player_uid());
     }},
    {"mode 0666 kept, though the umask would take bits away",
     [] { players_file(highs, original, 0666); }, 0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_EQ(mode_of(highs), 0666);
     }},
    {"a file of another owner that the player's group may write: mode and group kept",
     [] {
       if (!can_make_another_owner()) GTEST_SKIP() << another_owner_needed;
       write_file(highs, original);
       ASSERT_EQ(chmod(highs, 0664), 0);
       give_to_root(highs, player_gid());
     },
     0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_EQ(mode_of(highs), 0664);
       EXPECT_EQ(stat_of(highs).st_gid, player_gid());
     }},
    {"a writable file in a folder that takes no new file: saved in place",
     [] {
       players_file(highs, original + "and more lines than the new table has\n", 0644);
       inode_before = stat_of(highs).st_ino;
       ASSERT_EQ(chmod(".", 0555), 0);
     },
     0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_EQ(stat_of(highs).st_ino, inode_before) << "the same file, rewritten";
       EXPECT_EQ(mode_of(highs), 0644);
       ASSERT_EQ(chmod(".", 0755), 0);
     }},
    {"a shared folder with the sticky bit, a file of another owner that all may write",
     [] {
       if (!can_make_another_owner()) GTEST_SKIP() << another_owner_needed;
       write_file(highs, original);
       ASSERT_EQ(chmod(highs, 0666), 0);
       ASSERT_EQ(chmod(".", 01777), 0);
       give_to_root(highs, 0);
       give_to_root(".", 0);  // the rename over root's file is refused
       inode_before = stat_of(highs).st_ino;
     },
     0,
     [] {
       EXPECT_EQ(read_file(highs), saved);
       EXPECT_EQ(stat_of(highs).st_ino, inode_before) << "rewritten in place";
       EXPECT_EQ(stat_of(highs).st_uid, 0u) << "still root's";
       EXPECT_EQ(mode_of(highs), 0666);
     }},
    {"a folder that takes no new file, and no highs.dat: nothing saved",
     [] { ASSERT_EQ(chmod(".", 0555), 0); }, 1,
     [] {
       EXPECT_FALSE(fs::exists(fs::symlink_status(highs)));
       ASSERT_EQ(chmod(".", 0755), 0);
     }},
    {"a file the player may write but not read: never replaced",
     [] { players_file(highs, original, 0200); }, 1,
     [] {
       ASSERT_EQ(chmod(highs, 0644), 0);
       EXPECT_EQ(read_file(highs), original);
     }},
    {"a FIFO: never waited on, never written",
     [] {
       ASSERT_EQ(mkfifo(highs, 0666), 0);
       give_to_player(highs);
     },
     1, [] { EXPECT_TRUE(fs::is_fifo(highs)); }},
    {"a directory: never read, never replaced",
     [] { players_folder(highs); }, 1,
     [] {
       EXPECT_TRUE(fs::is_directory(highs));
       EXPECT_TRUE(fs::is_empty(highs));
     }},
    {"a link to an endless device: never read, never replaced",
     [] { fs::create_symlink("/dev/zero", highs); }, 1,
     [] { EXPECT_EQ(fs::read_symlink(highs), "/dev/zero"); }},
};

class ScoresFileSituationTest : public ScoresFileTest,
                                public testing::WithParamInterface<Situation> {};

TEST_P(ScoresFileSituationTest, ShowAndStoreAScore) {
  const Situation &s = GetParam();
  s.set_up();
  if (HasFatalFailure() || IsSkipped()) return;
  const int result = run_as_player(show_and_store);
  ASSERT_NE(result, -1) << "the game hung";
  EXPECT_EQ(result, s.shown) << "0: the screen showed the rows, 1: it showed none";
  s.check();
  EXPECT_EQ(temporaries("."), none);
}

INSTANTIATE_TEST_SUITE_P(Situations, ScoresFileSituationTest, testing::ValuesIn(situations));

// ---------------------------------------------------------------------------------
// Temporary files that a crash left

// The modification time of the name itself, a link's own included.
void set_age(const char *path, std::chrono::minutes age) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - std::chrono::seconds(age).count();
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(ScoresFileTest, OldTemporaryFilesOfOursAreRemovedOnTheNextSave) {
  write_file(highs, original);
  const char old_one[] = "highs.dat.0123456789abcdef.tmp";
  const char fresh_one[] = "highs.dat.fedcba9876543210.tmp";
  const char old_link[] = "highs.dat.1111111111111111.tmp";
  const char not_ours[] = "highs.dat.tmp";
  const char other_file[] = "notes.dat.2222222222222222.tmp";
  for (const char *name : {old_one, fresh_one, not_ours, other_file}) write_file(name, "x");
  fs::create_symlink("notes", old_link);
  write_file("notes", "notes");
  for (const char *name : {old_one, old_link, not_ours, other_file, "notes"}) {
    set_age(name, std::chrono::minutes(ReplaceLock::stale_minutes + 1));
  }
  set_age(fresh_one, std::chrono::minutes(ReplaceLock::stale_minutes - 1));

  HighScoreTable table;
  table.insert(1000, "NEW");
  EXPECT_EQ(read_file(highs), saved);
  EXPECT_FALSE(fs::exists(old_one));
  EXPECT_TRUE(fs::exists(fresh_one)) << "may belong to a game that is saving";
  EXPECT_TRUE(fs::is_symlink(old_link)) << "only regular files are ours";
  EXPECT_TRUE(fs::exists(not_ours));
  EXPECT_TRUE(fs::exists(other_file));
  EXPECT_EQ(read_file("notes"), "notes");
}

TEST(TemporaryNameTest, OnlyTheExactPattern) {
  EXPECT_TRUE(is_temporary_name("highs.dat.0123456789abcdef.tmp", "highs.dat"));
  for (const char *name :
       {"highs.dat.tmp", "highs.dat.0123456789ABCDEF.tmp", "highs.dat.0123456789abcde.tmp",
        "highs.dat.0123456789abcdef0.tmp", "highs.dat.0123456789abcdefXtmp",
        "highs.dat-0123456789abcdef.tmp", "highs.dax.0123456789abcdef.tmp",
        "highs.dat.0123456789abcdeg.tmp", "xhighs.dat.0123456789abcdef.tmp"}) {
    EXPECT_FALSE(is_temporary_name(name, "highs.dat")) << name;
  }
}

// ---------------------------------------------------------------------------------
// A group shared by players who have it only as a supplementary group

// An id that no account and no group of this system has, from `from` on.
unsigned unused_id(unsigned from) {
  for (unsigned id = from;; ++id) {
    if (!getpwuid(id) && !getgrgid(id)) return id;
  }
}

TEST_F(ScoresFileTest, AGroupThePlayerHasOnlyAsASupplementaryOneStaysForTheNextMember) {
  if (!can_make_another_owner()) {
    GTEST_SKIP() << "needs root's files and games run as two other users: run the tests as root, or as a "
                    "user whom sudo lets do that without a password";
  }
  if (run_command({"setpriv", "--version"}) != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
  // Two players, each with a primary group of their own and the group "games" as a
  // supplementary one; the ids are the kernel's alone, no account needs them.
  const unsigned games = unused_id(61000);
  const unsigned first = unused_id(games + 1), second = unused_id(first + 1);
  // The players run their own copy of these tests: the build may lie in a closed folder.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_TRUE(fs::copy_file("/proc/self/exe", "unit_tests"));
  ASSERT_EQ(chmod("unit_tests", 0755), 0);
  // The shared folder and the file belong to root and the group, which may write both.
  fs::create_directory("shared");
  ASSERT_EQ(chmod("shared", 0775), 0);
  write_file("shared/highs.dat", original);
  ASSERT_EQ(chmod("shared/highs.dat", 0664), 0);
  give_to_root("shared/highs.dat", games);
  give_to_root("shared", games);
  if (HasFatalFailure()) return;

  const std::vector<std::string> through_root =
      as_root() ? std::vector<std::string>{} : std::vector<std::string>{"sudo", "-n"};
  const std::string program = (dir_ / "unit_tests").string();
  auto save_as = [&](unsigned player, const char *name, const char *score) {
    std::vector<std::string> argv = through_root;
    for (const std::string &arg :
         {std::string("setpriv"), "--reuid=" + std::to_string(player), "--regid=" + std::to_string(player),
          "--groups=" + std::to_string(games), std::string("sh"), std::string("-c"),
          "cd shared && exec " + program + " --save-score " + name + " " + score}) {
      argv.push_back(arg);
    }
    return run_command(argv);
  };
  ASSERT_EQ(save_as(first, "ONE", "1000"), 0);
  EXPECT_EQ(read_file("shared/highs.dat"), "ONE\n1000\nA\n500\nB\n400\nC\n300\nD\n200\n")
      << "the first player could not save (every user must be able to enter " << dir_ << ": set TMPDIR)";
  EXPECT_EQ(stat_of("shared/highs.dat").st_gid, games) << "the file's group kept";
  EXPECT_EQ(mode_of("shared/highs.dat"), 0664);
  ASSERT_EQ(save_as(second, "TWO", "2000"), 0);
  EXPECT_EQ(read_file("shared/highs.dat"), "TWO\n2000\nONE\n1000\nA\n500\nB\n400\nC\n300\n")
      << "the second member of the group could not save";
  EXPECT_EQ(temporaries("shared"), none);
}

// ---------------------------------------------------------------------------------
// Several games saving at once

// Four games released at once, each in the folder given for it (games take turns
// through the folders), each saving a score that earns a place; every round starts from
// the original table in `file`. Every entry must be kept.
void games_save_at_once(const std::vector<fs::path> &folders, const fs::path &file) {
  constexpr int games = 4;
  constexpr int rounds = 8;
  for (int round = 0; round < rounds; ++round) {
    write_file(file, original);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int game = 0; game < games; ++game) {
      std::fflush(nullptr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(start[1]);
        if (chdir(folders[static_cast<size_t>(game) % folders.size()].c_str()) != 0) _exit(2);
        HighScoreTable table;
        const bool qualifies = table.qualifies(900);  // as at the end of a game
        char go;
        (void)!read(start[0], &go, 1);  // every game waits here until the parent lets go
        table.insert(900 + game, "P" + std::to_string(game));
        _exit(qualifies ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);  // all of them at once
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(read_file(file), "P3\n903\nP2\n902\nP1\n901\nP0\n900\nA\n500\n") << "round " << round;
    EXPECT_EQ(temporaries(folder_of_file(file)), none);
  }
}

TEST_F(ScoresFileTest, GamesSavingAtOnceKeepEveryEntry) { games_save_at_once({"."}, highs); }

// Two installs of the game, each with a highs.dat that links to one file elsewhere: the
// games of both must keep out of each other's way.
TEST_F(ScoresFileTest, GamesInTwoFoldersSavingAtOnceIntoOneLinkedFileKeepEveryEntry) {
  for (const char *folder : {"first", "second", "shared"}) fs::create_directory(folder);
  fs::create_symlink("../shared/scores.dat", "first/highs.dat");
  fs::create_symlink(fs::absolute("shared/scores.dat"), "second/highs.dat");
  games_save_at_once({"first", "second"}, "shared/scores.dat");
  EXPECT_EQ(names_in("first"), std::vector<std::string>{"highs.dat"});
  EXPECT_EQ(names_in("second"), std::vector<std::string>{"highs.dat"});
}

}  // namespace
