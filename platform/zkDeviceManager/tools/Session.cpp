#include "Session.h"

#include "Arguments.h"
#include "Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace zkdmctl {

namespace {

// Runs one line of words; nothing when it asks to leave.
std::optional<int> runLine(const std::vector<std::string>& words, const Origin& origin) {
    if (words[0] == "quit" || words[0] == "exit") {
        if (words.size() == 1) {
            return std::nullopt;
        }
        report(origin, words[0] + ": unexpected argument " + quoted(words[1]));
        return kExitUsage;
    }
    return execute(words, origin);
}

// Runs the lines of `in` as commands until quit, exit or the end of the input. A failure is
// reported with "<name>:<line>: " before it when `name` is set; it ends the loop with its
// status when `stopAtFailure`.
int runLines(std::istream& in, const std::string& name, bool prompt, bool stopAtFailure) {
    std::string line;
    for (size_t lineNr = 1;; ++lineNr) {
        if (prompt) {
            std::fputs("zkdmctl> ", stdout);
            std::fflush(stdout);
        }
        if (!std::getline(in, line)) {
            break;
        }
        // A file written on Windows ends its lines with "\r\n".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#') {
            continue;
        }
        const Origin origin{
            true, name.empty() ? "" : printable(name) + ":" + std::to_string(lineNr) + ": "};
        std::optional<int> status;
        try {
            const std::vector<std::string> words = splitWords(line);
            if (words.empty()) {
                continue;
            }
            status = runLine(words, origin);
        } catch (const UsageError& e) {
            report(origin, e.message);
            status = kExitUsage;
        }
        if (!status) {
            return kExitOk;
        }
        if (*status != kExitOk && stopAtFailure) {
            return *status;
        }
    }
    if (prompt) {
        std::fputs("\n", stdout);
    }
    return kExitOk;
}

} // namespace

int runShell() {
    return runLines(std::cin, "", isatty(STDIN_FILENO) != 0, false);
}

int runFile(const std::string& path) {
    const Origin origin;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        report(origin, "run: " + quoted(path) + " is a directory");
        return kExitFailure;
    }
    std::ifstream in(path);
    if (!in) {
        report(origin, "run: cannot read " + quoted(path) + ": " + std::strerror(errno));
        return kExitFailure;
    }
    const int status = runLines(in, path, false, true);
    if (status == kExitOk && in.bad()) {
        report(origin, "run: reading " + quoted(path) + " failed");
        return kExitFailure;
    }
    return status;
}

} // namespace zkdmctl
