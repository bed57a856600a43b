// nwsim, the administration tool of the emulated NetWare network.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  return run_command_line(words, stdout, stderr);
}
