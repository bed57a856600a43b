// nwsim's command line: [--network FILE] COMMAND ..., dispatched from the
// command table, with every failure reported as one line on err.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs the command the words (argv without the program name) give and
// returns the exit code (see commands.h).
int run_command_line(const std::vector<std::string>& words, std::FILE* out, std::FILE* err);
