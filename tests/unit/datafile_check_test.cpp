// The checks that keep a damaged gamegfx.dat away from the library's loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/datafile_check.h"
#include "app/seal.h"
#include "platform/probe_process.h"

namespace fs = std::filesystem;

namespace {

// Runs the seal check, the marker check and the probe over the built data file and over damaged
// copies of it. Before each test the fixture reads the whole built file into memory; a test then
// cuts or alters a copy of those bytes, writes it to a scratch path and hands that path to the
// checks. The built file itself is only read. The last test runs the combined check on five
// variants and counts the probe processes each one costs.
class DatafileCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(TESSORA_GAMEGFX_DAT, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), seal_size);
    // The process id keeps test processes that run at the same time from overwriting each other's
    // scratch file.
    path = (fs::temp_directory_path() / ("tessora-check-" + std::to_string(::getpid()) + ".dat")).string();
  }
  // Removing a path that does not exist is no error, so a test that wrote nothing passes through
  // here too.
  void TearDown() override { fs::remove(path); }
  void write(const std::vector<char> &content) {
    // Opening truncates, so a shorter content leaves no tail of the previous one. The temporary
    // stream closes at the end of the statement, which puts the bytes in the file before a check
    // opens it.
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  std::vector<char> bytes;
  std::string path;
};

TEST_F(DatafileCheckTest, TheBuiltFileCarriesAValidSealAndTheMarker) {
  bool sealed = false;
  EXPECT_EQ(check_seal(TESSORA_GAMEGFX_DAT, sealed), "");
  EXPECT_TRUE(sealed);
  DATAFILE *data = load_datafile(TESSORA_GAMEGFX_DAT);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(marked_as_sealed(data));
  unload_datafile(data);
  EXPECT_EQ(probe_load(TESSORA_GAMEGFX_DAT), "");
}

TEST_F(DatafileCheckTest, AnyChangedByteBreaksTheSeal) {
  // The last two offsets lie on either side of the seal's start: the final byte before it, and the
  // final byte of the seal itself.
  for (size_t offset : {size_t{0}, size_t{100}, bytes.size() / 2, bytes.size() - seal_size - 1, bytes.size() - 1}) {
    std::vector<char> changed = bytes;
    changed[offset] = static_cast<char>(changed[offset] ^ 0x01);
    write(changed);
    bool sealed = false;
    EXPECT_NE(check_seal(path.c_str(), sealed), "") << "byte " << offset;
    EXPECT_TRUE(sealed);
  }
}

TEST_F(DatafileCheckTest, AFileWithoutASealIsLeftToTheOtherChecks) {
  std::vector<char> cut(bytes.begin(), bytes.end() - seal_size);
  write(cut);
  // Starts as the opposite of the expected answer, so the check must really set it.
  bool sealed = true;
  EXPECT_EQ(check_seal(path.c_str(), sealed), "");
  EXPECT_FALSE(sealed);
  DATAFILE *data = load_datafile(path.c_str());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(marked_as_sealed(data)) << "the marker tells a sealed file that lost its seal";
  unload_datafile(data);
}

TEST_F(DatafileCheckTest, TheProbeCatchesALoaderThatCrashes) {
  std::vector<char> cut(bytes.begin(), bytes.begin() + 5000);
  write(cut);
  EXPECT_NE(probe_load(path.c_str()), "");
  // The same path with the full content passes, which ties the failure above to the cut.
  write(bytes);
  EXPECT_EQ(probe_load(path.c_str()), "");
}

// What the game checks before its first load, and how many probe processes it starts
// for it: none for a file whose seal holds, one for a file without a seal.
TEST_F(DatafileCheckTest, OnlyAFileWithoutAValidSealIsProbed) {
  const std::vector<char> unsealed(bytes.begin(), bytes.end() - seal_size);
  std::vector<char> flipped = bytes;
  flipped[100] = static_cast<char>(flipped[100] ^ 0x01);
  std::vector<char> crashing(bytes.begin(), bytes.begin() + 5000);
  // The two magic numbers and no count: the loader returns a table it wrote past.
  std::vector<char> no_objects(bytes.begin(), bytes.begin() + 8);
  struct Case {
    const char *name;
    std::vector<char> content;
    bool sealed;
    bool damaged;
    int probes;
  };
  const Case cases[] = {
      {"the built file", bytes, true, false, 0},
      {"a byte changed under the seal", flipped, true, true, 0},
      {"the built file without its seal", unsealed, false, false, 1},
      {"a file cut where the loader crashes", crashing, false, true, 1},
      {"a file cut before its count of objects", no_objects, false, true, 1},
  };
  for (const Case &c : cases) {
    write(c.content);
    // The count runs on through the process, so each case compares it with its own starting value.
    const int before = probe_processes_started();
    bool sealed = !c.sealed;
    const std::string problem = check_before_loading(path.c_str(), sealed);
    EXPECT_EQ(sealed, c.sealed) << c.name;
    EXPECT_EQ(!problem.empty(), c.damaged) << c.name << ": \"" << problem << "\"";
    EXPECT_EQ(probe_processes_started() - before, c.probes) << c.name;
  }
}

}  // namespace
