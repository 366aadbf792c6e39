/*
 * Dispatches zkdmctl commands from the kCommands table. Each row gives the command's names,
 * synopsis, argument bounds, whether it is refused inside shell and run, and its handler. execute
 * finds the row for words[0], refuses top-level-only commands inside a session, checks the
 * argument count, and runs the handler. It turns a UsageError into exit status 2, and a Failure or
 * any other std::exception into 1, each reported on standard error. usage() builds the help text
 * from the same table, so the listed synopses are the ones that argument errors print. Handlers
 * get the whole word list, with the command name at index 0, so their arguments start at w[1].
 */
#include "Commands.h"

#include "Acquisition.h"
#include "Arguments.h"
#include "Library.h"
#include "Session.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <span>
#include <string_view>

namespace zkdmctl {

namespace {

using Words = std::vector<std::string>;

// The maxArguments of commands with an open-ended tail, set and call.
constexpr size_t kAny = std::numeric_limits<size_t>::max();
// Flag sets passed to saveSettings and loadSettings: a settings file, or the device's stored
// setting.
constexpr int32_t kSettingsFile = ZK_SF_PROPERTIES | ZK_SF_FILE;
constexpr int32_t kStoredSetting = ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING;

// Rejoins words with single spaces, so "set S P a   b" writes "a b"; spaces can be kept only by
// quoting the value.
std::string joined(std::span<const std::string> words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        out += (i == 0 ? "" : " ") + words[i];
    }
    return out;
}

int list(const Words& w) {
    // With one argument, it must be --serials; the table allows at most one.
    const bool serialsOnly = w.size() == 2;
    if (serialsOnly && w[1] != "--serials") {
        throw UsageError{"unknown option " + quoted(w[1])};
    }
    uint32_t count = 0;
    check(getDeviceCount(&count), "counting the devices failed");
    if (!serialsOnly) {
        std::printf("%-3s %-12s %-14s %-14s %s\n", "#", "serial", "product", "family", "state");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const std::string device = "device " + std::to_string(i);
        zkHandle entry = ZK_INVALID_HANDLE;
        // Each device is looked up by its index i rather than by serial.
        check(findDevice(&entry, ZK_DEVICE_BY_SERIAL, "*", i, '*'),
              "finding " + device + " failed");
        auto member = [&](const char* name) {
            zkHandle h = ZK_INVALID_HANDLE;
            check(findComponent(entry, name, &h, ZK_SEARCH_BELOW, 1),
                  std::string("looking for the ") + name + " of " + device + " failed");
            // A device that lacks a member shows "-" in its place instead of failing the whole
            // listing.
            return h == ZK_INVALID_HANDLE
                       ? std::string("-")
                       : readText(h, 0, std::string("the ") + name + " of " + device);
        };
        if (serialsOnly) {
            std::printf("%s\n", member("Serial").c_str());
        } else {
            std::printf("%-3u %-12s %-14s %-14s %s\n", i, member("Serial").c_str(),
                        member("Product").c_str(), member("Family").c_str(),
                        member("State").c_str());
        }
    }
    return kExitOk;
}

// Prints the device's entry in the device list first, then the driver lists of the opened device.
int tree(const Words& w) {
    const Device device = deviceBySerial(w[1]);
    printComponent(device.entry, 0);
    printComponent(openedDriver(device), 0);
    return kExitOk;
}

int get(const Words& w) {
    const std::string& path = w[2];
    const zkHandle h = componentAt(deviceBySerial(w[1]), path);
    // A list or method is printed as a tree. A property with one value prints that value; a
    // property with several prints them comma-separated.
    if ((typeOf(h, path) & ZK_CT_PROPERTY) == 0) {
        printComponent(h, 0);
    } else {
        std::printf("%s\n",
                    (valueCount(h, path) == 1 ? readText(h, 0, path) : readAll(h, path)).c_str());
    }
    return kExitOk;
}

int set(const Words& w) {
    const std::string& path = w[2];
    const zkHandle h = componentAt(deviceBySerial(w[1]), path);
    // The value is everything after the path, joined; the value read back afterwards is printed,
    // which shows what the property holds after the write.
    check(writeString(h, joined(std::span(w).subspan(3)).c_str(), 0),
          "writing " + path + " failed");
    std::printf("%s\n", valueText(h, path).c_str());
    return kExitOk;
}

int call(const Words& w) {
    const std::string& path = w[2];
    const zkHandle h = componentAt(deviceBySerial(w[1]), path);
    int32_t result = 0;
    // The arguments are joined with spaces and passed with " " as their separator; the method's
    // integer result is printed.
    check(callMethod(h, joined(std::span(w).subspan(3)).c_str(), " ", &result),
          "calling " + path + " failed");
    std::printf("%d\n", result);
    return kExitOk;
}

int snapCommand(const Words& w) {
    // The count is optional and defaults to 1 frame.
    const int32_t frames = w.size() == 3 ? positiveCount(w[2], "count") : 1;
    snap(openedDriver(deviceBySerial(w[1])), frames);
    return kExitOk;
}

int liveCommand(const Words& w) {
    // The words from the seconds onward, since w[1] is the serial.
    const LiveOptions options = liveOptions(std::span(w).subspan(2));
    live(deviceBySerial(w[1]), options);
    return kExitOk;
}

int settingsFile(const Words& w) {
    // One handler serves both save and load: w[0] chooses between two library functions with the
    // same signature.
    const bool save = w[0] == "save";
    const std::string& file = w[2];
    const zkHandle driver = openedDriver(deviceBySerial(w[1]));
    check((save ? saveSettings : loadSettings)(driver, file.c_str(), kSettingsFile, ZK_SCOPE_FILE),
          save ? "saving settings to " + file + " failed"
               : "loading settings from " + file + " failed");
    std::printf("%s %s\n", save ? "saved to" : "loaded from", file.c_str());
    return kExitOk;
}

int storedSetting(const Words& w) {
    const bool save = w[0] == "save-stored";
    const std::string& serial = w[1];
    const zkHandle driver = openedDriver(deviceBySerial(serial));
    // The serial doubles as the stored setting's name, in user scope.
    check(
        (save ? saveSettings : loadSettings)(driver, serial.c_str(), kStoredSetting, ZK_SCOPE_USER),
        (save ? "saving" : "loading") + std::string(" the stored setting of ") + serial +
            " failed");
    std::printf("%s the stored setting of %s\n", save ? "saved" : "loaded", serial.c_str());
    return kExitOk;
}

int familyDefault(const Words& w) {
    const bool save = w[0] == "save-family";
    const Device device = deviceBySerial(w[1]);
    // The family is read only to name it in the messages.
    const std::string family =
        readText(memberOf(device.entry, "Family"), 0, "the Family of " + device.serial);
    const zkHandle driver = openedDriver(device);
    check((save ? saveFamilyDefaultSettings : loadFamilyDefaultSettings)(driver, ZK_SCOPE_USER),
          (save ? "saving" : "loading") + std::string(" the default of family ") + family +
              " failed");
    std::printf("%s the default of family %s\n", save ? "saved" : "loaded", family.c_str());
    return kExitOk;
}

int plug(const Words& w) {
    const Device device = deviceBySerial(w[1]);
    // "replug" makes the device present and "unplug" removes it; the State printed afterwards
    // shows the result.
    setPresent(device.serial, w[0] == "replug");
    std::printf("%s\n", readText(memberOf(device.entry, "State"), 0, "State").c_str());
    return kExitOk;
}

int help(const Words&) {
    std::fputs(usage().c_str(), stdout);
    return kExitOk;
}

int shell(const Words&) {
    return runShell();
}

int run(const Words& w) {
    return runFile(w[1]);
}

// One row of the command table.
struct Command {
    // The command's names, separated by '|'.
    std::string_view names;
    // Its arguments as the usage shows them; the required ones come first.
    std::string_view synopsis;
    // Counts exclude the command name; checkArgumentCount enforces them before run is called.
    size_t minArguments;
    size_t maxArguments;
    // Only on zkdmctl's own command line, not in shell or run.
    bool topLevelOnly;
    // Receives every word, the command name included, and returns the exit status.
    int (*run)(const Words& words);
};

// Rows appear in usage in this order, and the first row whose names match wins.
constexpr Command kCommands[] = {
    {"list", "[--serials]", 0, 1, false, list},
    {"tree", "<serial>", 1, 1, false, tree},
    {"get", "<serial> <path>", 2, 2, false, get},
    {"set", "<serial> <path> <value>...", 3, kAny, false, set},
    {"call", "<serial> <path> [<argument>...]", 2, kAny, false, call},
    {"snap", "<serial> [<count>]", 1, 2, false, snapCommand},
    {"live", "<serial> <seconds> [--unplug-at <s>] [--replug-at <s>]", 2, 6, false, liveCommand},
    {"save|load", "<serial> <file>", 2, 2, false, settingsFile},
    {"save-stored|load-stored", "<serial>", 1, 1, false, storedSetting},
    {"save-family|load-family", "<serial>", 1, 1, false, familyDefault},
    {"unplug|replug", "<serial>", 1, 1, false, plug},
    {"shell", "", 0, 0, true, shell},
    {"run", "<file>", 1, 1, true, run},
    {"help|-h|--help", "", 0, 0, false, help},
};

// Compares each '|'-separated name in turn, so "help|-h|--help" matches "-h". substr(0, npos)
// covers the last name.
bool named(const Command& command, std::string_view name) {
    std::string_view names = command.names;
    for (;;) {
        const size_t bar = names.find('|');
        if (names.substr(0, bar) == name) {
            return true;
        }
        if (bar == std::string_view::npos) {
            return false;
        }
        names.remove_prefix(bar + 1);
    }
}

// Linear search; null means no command has that name.
const Command* commandNamed(const std::string& name) {
    for (const Command& command : kCommands) {
        if (named(command, name)) {
            return &command;
        }
    }
    return nullptr;
}

// The first argument of the synopsis that `given` arguments leave out, e.g. "<path>".
std::string missingArgument(const Command& command, size_t given) {
    // Skips one synopsis word per argument given, then drops a trailing "..."; e.g. "get S" with
    // "<serial> <path>" yields "<path>", and set with two arguments yields "<value>".
    std::string_view rest = command.synopsis;
    for (size_t i = 0; i < given; ++i) {
        rest.remove_prefix(rest.find(' ') + 1);
    }
    rest = rest.substr(0, rest.find(' '));
    if (rest.ends_with("...")) {
        rest.remove_suffix(3);
    }
    return std::string(rest);
}

void checkArgumentCount(const Command& command, const Words& words) {
    // given excludes the command name.
    const size_t given = words.size() - 1;
    if (given < command.minArguments) {
        throw UsageError{"missing " + missingArgument(command, given)};
    }
    if (given > command.maxArguments) {
        // words[maxArguments + 1] is the first surplus word, e.g. 'c' in "get a b c".
        throw UsageError{"unexpected argument " + quoted(words[command.maxArguments + 1])};
    }
}

std::string usageLine(std::string_view names, std::string_view synopsis) {
    return std::string(names) + (synopsis.empty() ? "" : " ") + std::string(synopsis);
}

// Appended after the usage lines by usage().
constexpr const char* kDescription =
    "\n"
    "list shows every device with its serial, product, family and state (with --serials the\n"
    "serials alone); tree prints a device's entry in the device list and its driver lists.\n"
    "get prints a property's value or a list's contents; set writes a property and prints\n"
    "what it holds then; call calls a method and prints its result.\n"
    "\n"
    "snap takes <count> frames (1 unless given) one by one and describes each; live keeps\n"
    "every request queued for the given time and prints the frame rate once a second, 0\n"
    "while the device is not present (--unplug-at and --replug-at pull the device out and\n"
    "plug it in again on the way). save and load use a settings file; save-stored and\n"
    "load-stored the device's stored start-up setting (in $ZKDM_SETTINGS_DIR, else\n"
    "$XDG_CONFIG_HOME/zkQuorin or ~/.config/zkQuorin); save-family and load-family the\n"
    "default of the device's family. unplug and replug pull the device out and plug it in.\n"
    "\n"
    "Paths run from the open device's driver list, e.g. Base/Camera/Width; a path that\n"
    "starts with Device/ runs from the device's entry in the device list, e.g. Device/Serial.\n"
    "\n"
    "Each invocation of zkdmctl starts the library and opens the device afresh: what set,\n"
    "load, unplug or replug changed is gone for the next invocation, unless it was stored\n"
    "(save-stored, save-family). shell reads commands from standard input, one per line, and\n"
    "run reads them from a file; both keep the library and its open devices across their\n"
    "commands, so that set then live, or unplug then list, act on the same device. In them,\n"
    "'...' or \"...\" keep spaces in a word, lines starting with # are comments, and quit,\n"
    "exit or the end of the input leave. shell reports a failing command and reads on; run\n"
    "reports it with its line number and stops.\n"
    "\n"
    "Exit status: 0 when everything worked, 1 when the library reported a failure, 2 for a\n"
    "bad command or argument.\n";

} // namespace

// True for help, -h and --help.
bool isHelp(const std::string& word) {
    const Command* command = commandNamed(word);
    return command != nullptr && command->run == help;
}

std::string usage() {
    std::string out;
    // The first line starts with "usage: zkdmctl " and later lines are indented to match, so the
    // commands line up.
    for (const Command& command : kCommands) {
        out += (out.empty() ? "usage: zkdmctl " : "       zkdmctl ") +
               usageLine(command.names, command.synopsis) + "\n";
    }
    return out + kDescription;
}

void report(const Origin& origin, const std::string& message) {
    // Flushing stdout first keeps an error message after the output that preceded it when both
    // streams reach the same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "zkdmctl: %s%s\n", origin.where.c_str(), printable(message).c_str());
}

int execute(const Words& words, const Origin& origin) {
    // words must not be empty.
    const std::string& name = words[0];
    const Command* command = commandNamed(name);
    if (command == nullptr) {
        report(origin, "unknown command " + quoted(name));
        std::fputs(origin.session ? "help lists the commands\n"
                                  : "zkdmctl --help lists the commands\n",
                   stderr);
        return kExitUsage;
    }
    // Checked before the argument count, so "run" inside run is refused whatever it is given.
    if (command->topLevelOnly && origin.session) {
        report(origin, name + ": works only as zkdmctl " + name + ", not inside shell or run");
        return kExitUsage;
    }
    int status = kExitOk;
    try {
        checkArgumentCount(*command, words);
        status = command->run(words);
    } catch (const UsageError& e) {
        report(origin, name + ": " + e.message);
        std::fprintf(stderr, "usage: %s%s\n", origin.session ? "" : "zkdmctl ",
                     usageLine(name, command->synopsis).c_str());
        status = kExitUsage;
    } catch (const Failure& f) {
        report(origin, name + ": " + f.what + ": " + errorCodeToString(f.code) + " (" +
                           std::to_string(f.code) + ")");
        status = kExitFailure;
    } catch (const std::exception& e) {
        report(origin, name + ": stopped by an unexpected error: " + e.what());
        status = kExitFailure;
    }
    // Flushes the command's output even when it failed, so it precedes whatever comes next.
    std::fflush(stdout);
    return status;
}

} // namespace zkdmctl
