// The table generator is deterministic: two runs give the same bytes, and the
// library was built from exactly that output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs the table generator as a separate process and compares the files it writes, byte for byte,
// with each other and with the source in the build tree. RunGenerator gives the exit status and
// Slurp the contents; a file that cannot be opened reads as an empty string, so equality alone
// proves nothing.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunGenerator(const fs::path& out) {
  const std::string cmd = std::string("\"") + CMDT_GEN_PATH + "\" \"" + out.string() + "\"";
  return std::system(cmd.c_str());
}

TEST(TableGeneratorTest, TwoRunsGiveIdenticalBytesAndMatchTheBuild) {
  const fs::path dir =
      fs::temp_directory_path() / ("cmdt_gen_test_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  int resultA = -1;
  int resultB = -1;
  std::thread first([&] { resultA = RunGenerator(dir / "a.cpp"); });
  resultB = RunGenerator(dir / "b.cpp");
  // Join before any ASSERT: a failed one returns from the test, and destroying a joinable thread
  // ends the process.
  first.join();
  ASSERT_EQ(resultA, 0);
  ASSERT_EQ(resultB, 0);
  const std::string a = Slurp(dir / "a.cpp");
  const std::string b = Slurp(dir / "b.cpp");
  // Rules out two empty or cut-off files passing as equal.
  EXPECT_GT(a.size(), 1000000u);
  EXPECT_TRUE(a == b) << "generator output differs between runs";
  EXPECT_TRUE(a == Slurp(fs::path(VRDX_BINARY_DIR) / "color/tables/cmdt_tables.cpp"))
      << "the library was built from other tables";
  fs::remove_all(dir);
}

TEST(TableGeneratorTest, UnwritableOutputFailsWithoutLeavingAFile) {
  const fs::path out = fs::path("/nonexistent-dir-for-cmdt") / "x.cpp";
  EXPECT_NE(RunGenerator(out), 0);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
