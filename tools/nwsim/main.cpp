// nwsim, the administration tool of the emulated NetWare network.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "terminal.h"

int main(int argc, char** argv) {
  // A listing to a closed pipe ends with nwsim's own error line, not a
  // silent death half-way.
  ignore_output_signals();
  const std::vector<std::string> words(argv + 1, argv + argc);
  return run_command_line(words, stdout, stderr);
}
