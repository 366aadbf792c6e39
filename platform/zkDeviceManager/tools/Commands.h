// zkdmctl's commands: what each takes, the usage text made from them, and running one with
// its failure reported.
#pragma once

#include <string>
#include <vector>

namespace zkdmctl {

enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Where a command comes from: the command line of zkdmctl itself, or a line of shell or run
// (which cannot start another shell or run). `where` starts every message about it, e.g.
// "steps.txt:3: ".
struct Origin {
    bool session = false;
    std::string where;
};

bool isHelp(const std::string& word);

// Every command and what it does, the same for --help and for help in a shell.
std::string usage();

// Runs `words` (a command and its arguments). A bad argument or a failed library call is
// reported on standard error, starting with the origin's `where` and naming the command;
// the result is the exit status.
int execute(const std::vector<std::string>& words, const Origin& origin);

// Writes "zkdmctl: <where><message>" to standard error, after anything printed so far.
void report(const Origin& origin, const std::string& message);

} // namespace zkdmctl
