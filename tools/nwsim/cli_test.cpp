// nwsim's command line as a whole: what reaches standard output and error,
// and the exit code, when the output itself cannot be written.
#include "cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_network.h"

namespace {

using nwtest::temp_dir;

// Everything written to a temporary file.
std::string contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// A listing that cannot be written is an error, never a success: a full
// disk must not leave a cut export that passes for the whole tree.
TEST(CommandLine, OutputThatCannotBeWrittenIsAnError) {
  temp_dir folder;
  const std::string network = folder / "net.db";
  {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_EQ(run_command_line({"--network", network, "demo"}, out, err), 0) << contents(err);
    std::fclose(out);
    std::fclose(err);
  }
  const struct {
    std::vector<std::string> words;
    int exit_code;
  } cases[] = {
      {{"help"}, 1},
      {{"show", "FS1"}, 1},
      {{"export", "FS1"}, 1},
      {{"fault", "list"}, 0},  // prints nothing: nothing is lost
      {{"diff", "FS1", "FS2"}, 2},
      {{"diff", "FS2", "FS2"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    std::FILE* err = std::tmpfile();
    std::vector<std::string> words = {"--network", network};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(run_command_line(words, full, err), c.exit_code);
    EXPECT_EQ(contents(err), c.exit_code == 0 ? "" : "nwsim: cannot write the output\n");
    std::fclose(full);
    std::fclose(err);
  }
}

}  // namespace
