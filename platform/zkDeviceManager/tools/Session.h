// zkdmctl's shell and run: commands read one per line, all acting on one open library.
#pragma once

#include <string>

namespace zkdmctl {

// Commands from standard input, with a prompt when it is a terminal. A failing command is
// reported and the next one read; quit, exit or the end of the input leave with status 0.
int runShell();

// Commands from the file at `path`. The first failing command is reported with its line
// number and ends the run with its exit status; quit, exit or the end of the file leave with
// status 0.
int runFile(const std::string& path);

} // namespace zkdmctl
