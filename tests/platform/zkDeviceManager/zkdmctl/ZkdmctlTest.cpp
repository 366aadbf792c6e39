// zkdmctl as a user meets it: the built binary started with arguments and standard input, its
// exit status and both output streams checked.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The test process's own environment, which `run` filters before passing it to zkdmctl.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// status stays -1 when the child could not be started or waited for, or did not exit normally.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file in binary mode, so carriage returns and NUL bytes survive. A file that
// cannot be opened yields an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Zkdmctl : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zkdmctl-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so afterwards `pattern` holds the path of the
        // directory it created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        dir_ = pattern;
        fs::create_directory(dir_ / "stored");
    }

    void TearDown() override { fs::remove_all(dir_); }

    // A file in the test's directory holding `text`.
    fs::path file(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a child reads it.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }

    // zkdmctl with `arguments`, `input` on standard input, the two built-in cameras and the
    // test's own directory for stored settings.
    Outcome run(const std::vector<std::string>& arguments, const std::string& input = "") const {
        // Standard input always comes from a file. With the default empty input, a command that
        // reads it sees end of file at once.
        const fs::path in = file("stdin", input);
        const fs::path out = dir_ / "stdout";
        const fs::path err = dir_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        // O_TRUNC clears the output of an earlier run in the same test, so each Outcome holds only
        // its own invocation's streams.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> environment;
        // Every ZKDM_ variable of the test process is dropped, so only the settings directory set
        // below reaches zkdmctl.
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "ZKDM_", 5) != 0) {
                environment.emplace_back(*e);
            }
        }
        environment.push_back("ZKDM_SETTINGS_DIR=" + (dir_ / "stored").string());
        std::vector<std::string> words{ZKDMCTL_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // Builds a null-terminated char* array pointing into the strings. `words` and
        // `environment` stay alive until posix_spawn has returned, which keeps the pointers valid.
        auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> out;
            for (std::string& s : strings) {
                out.push_back(s.data());
            }
            out.push_back(nullptr);
            return out;
        };
        std::vector<char*> argv = pointers(words);
        std::vector<char*> envp = pointers(environment);
        pid_t pid = 0;
        Outcome outcome;
        // posix_spawn returns an error number rather than setting errno, hence strerror(spawned)
        // below.
        const int spawned =
            posix_spawn(&pid, ZKDMCTL_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start zkdmctl: " << std::strerror(spawned);
            return outcome;
        }
        int wait = 0;
        // Only a normal exit sets the status. A child ended by a signal keeps -1, which no test
        // expects.
        if (::waitpid(pid, &wait, 0) == pid && WIFEXITED(wait)) {
            outcome.status = WEXITSTATUS(wait);
        }
        // The files are read after waitpid, when the child has finished writing them.
        outcome.out = contents(out);
        outcome.err = contents(err);
        return outcome;
    }

    fs::path dir_;
};

// Each argument is bracketed so that empty or space-holding ones stay visible in failure messages.
// For example, {"snap", "VD000001", " 3"} gives "zkdmctl [snap] [VD000001] [ 3]".
std::string describe(const std::vector<std::string>& arguments) {
    std::string out = "zkdmctl";
    for (const std::string& a : arguments) {
        out += " [" + a + "]";
    }
    return out;
}

TEST_F(Zkdmctl, HelpGoesToStandardOutputAndAMissingCommandToStandardError) {
    for (const char* help : {"--help", "-h", "help"}) {
        const Outcome o = run({help});
        EXPECT_EQ(o.status, 0) << help;
        // rfind with position 0 can match only at the start, so this checks that standard output
        // begins with the usage.
        EXPECT_EQ(o.out.rfind("usage: zkdmctl list", 0), 0u) << help;
        EXPECT_NE(o.out.find("zkdmctl shell\n"), std::string::npos) << help;
        EXPECT_NE(o.out.find("zkdmctl run <file>\n"), std::string::npos) << help;
        EXPECT_NE(o.out.find("opens the device afresh"), std::string::npos) << help;
        EXPECT_EQ(o.err, "") << help;
    }
    const Outcome none = run({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    // Without a command, the help text goes to standard error instead, with status 2.
    EXPECT_EQ(none.err, run({"help"}).out);
}

// Every numeric argument and every argument count is checked before anything is done, and
// the message names the command, the argument and what was given.
TEST_F(Zkdmctl, BadArgumentsAreNamedAndNothingIsDone) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"snap", "VD000001", "abc"}, "snap: count must be a positive whole number, got 'abc'"},
        {{"snap", "VD000001", "0"}, "snap: count must be a positive whole number, got '0'"},
        {{"snap", "VD000001", "-2"}, "snap: count must be a positive whole number, got '-2'"},
        {{"snap", "VD000001", "3x"}, "snap: count must be a positive whole number, got '3x'"},
        {{"snap", "VD000001", " 3"}, "snap: count must be a positive whole number, got ' 3'"},
        {{"snap", "VD000001", "1.5"}, "snap: count must be a positive whole number, got '1.5'"},
        {{"snap", "VD000001", "99999999999"},
         "snap: count must be at most 2147483647, got '99999999999'"},
        {{"snap", "VD000001", "\x1b[2J"},
         "snap: count must be a positive whole number, got '\\x1b[2J'"},
        {{"live", "VD000001", "soon"}, "live: seconds must be a positive number, got 'soon'"},
        {{"live", "VD000001", "0"}, "live: seconds must be a positive number, got '0'"},
        {{"live", "VD000001", "nan"}, "live: seconds must be a positive number, got 'nan'"},
        {{"live", "VD000001", "inf"}, "live: seconds must be a positive number, got 'inf'"},
        {{"live", "VD000001", "0x10"}, "live: seconds must be a positive number, got '0x10'"},
        {{"live", "VD000001", "2", "--unplug-at", "-1"},
         "live: --unplug-at must be 0 or a positive number, got '-1'"},
        {{"live", "VD000001", "2", "--replug-at", "later"},
         "live: --replug-at must be 0 or a positive number, got 'later'"},
        {{"live", "VD000001", "2", "--unplug-at"}, "live: --unplug-at needs a number of seconds"},
        {{"live", "VD000001", "2", "--unplug-at", "2"},
         "live: --unplug-at must come before the end of the 2 seconds, got '2'"},
        {{"live", "VD000001", "2", "--unplug-at", "1", "--replug-at", "1"},
         "live: --replug-at must come after --unplug-at"},
        {{"live", "VD000001", "2", "--unplug-at", "1", "--unplug-at", "0"},
         "live: --unplug-at is given twice"},
        {{"live", "VD000001", "2", "--pause", "1"}, "live: unknown option '--pause'"},
        {{"get", "VD000001"}, "get: missing <path>"},
        {{"set", "VD000001", "Base/Camera/Width"}, "set: missing <value>"},
        {{"tree", "VD000001", "extra"}, "tree: unexpected argument 'extra'"},
        {{"list", "--all"}, "list: unknown option '--all'"},
        {{"help", "me"}, "help: unexpected argument 'me'"},
        {{"run"}, "run: missing <file>"},
        {{"frob"}, "unknown command 'frob'"},
    };
    // Bad arguments exit with status 2 and print nothing on standard output. Standard error must
    // begin with "zkdmctl: " and the message, and must then contain that command's usage; for an
    // unknown command it points to --help instead.
    for (const auto& c : cases) {
        const Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 2) << describe(c.arguments);
        EXPECT_EQ(o.out, "") << describe(c.arguments);
        EXPECT_EQ(o.err.rfind("zkdmctl: " + c.message + "\n", 0), 0u)
            << describe(c.arguments) << "\n"
            << o.err;
        const std::string hint =
            c.arguments[0] == "frob" ? "zkdmctl --help" : "usage: zkdmctl " + c.arguments[0];
        EXPECT_NE(o.err.find(hint), std::string::npos) << describe(c.arguments);
    }
}

// A failing library call is reported with the step that failed and the library's error.
TEST_F(Zkdmctl, FailingStepsAreNamed) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"set", "VD000001", "Base/Camera/Width", "99999"},
         "set: writing Base/Camera/Width failed: PH_VALUE_TOO_LARGE (-2017)"},
        {{"set", "VD000001", "Base/Camera/Width", "abc"},
         "set: writing Base/Camera/Width failed: PH_INVALID_VALUE (-2012)"},
        {{"get", "VD000009", "Base/Camera/Width"},
         "get: no device with serial VD000009: DEV_NOT_FOUND (-2103)"},
        {{"get", "VD000001", "Base/Camera/Nope"},
         "get: no component Base/Camera/Nope: PH_COMPONENT_NOT_FOUND (-2019)"},
        {{"call", "VD000001", "Device/Serial"},
         "call: calling Device/Serial failed: PH_NOT_A_METHOD (-2002)"},
        {{"load", "VD000001", "/nonexistent/settings.xml"},
         "load: loading settings from /nonexistent/settings.xml failed: DEV_FILE_ACCESS_FAILED "
         "(-2114)"},
        {{"run", "/nonexistent/steps"},
         "run: cannot read '/nonexistent/steps': No such file or directory"},
    };
    // Failing library calls exit with status 1 rather than 2. Standard error is exactly the one
    // message, with no usage after it.
    for (const auto& c : cases) {
        const Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 1) << describe(c.arguments);
        EXPECT_EQ(o.out, "") << describe(c.arguments);
        EXPECT_EQ(o.err, "zkdmctl: " + c.message + "\n") << describe(c.arguments);
    }
}

// Every invocation opens the device afresh: a value written by one is gone for the next unless
// it was stored, and the stored setting is what the next one starts with.
TEST_F(Zkdmctl, StoredSettingsOutliveAnInvocationAndAreConfirmed) {
    // Within the shell, set prints the value read back and save-stored prints a confirmation, one
    // line each.
    const Outcome stored =
        run({"shell"}, "set VD000001 Base/Camera/Width 640\nsave-stored VD000001\n");
    EXPECT_EQ(stored.status, 0);
    EXPECT_EQ(stored.out, "640\nsaved the stored setting of VD000001\n");
    // A separate invocation prints the 320 it wrote. The next invocation starts from the stored
    // 640, because the 320 was never stored.
    EXPECT_EQ(run({"set", "VD000001", "Base/Camera/Width", "320"}).out, "320\n");
    EXPECT_EQ(run({"get", "VD000001", "Base/Camera/Width"}).out, "640\n");

    const struct {
        const char* command;
        const char* confirmation;
    } cases[] = {
        {"load-stored", "loaded the stored setting of VD000001\n"},
        {"save-family", "saved the default of family zkVirtualCam\n"},
        {"load-family", "loaded the default of family zkVirtualCam\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run({c.command, "VD000001"});
        EXPECT_EQ(o.status, 0) << c.command << ": " << o.err;
        EXPECT_EQ(o.out, c.confirmation);
    }
}

// One library for the whole session: what a command changes, the next one sees. A failing
// command is reported and the session goes on; quit leaves.
TEST_F(Zkdmctl, ShellKeepsTheLibraryOpenAcrossCommands) {
    // Comment and blank lines print nothing. The refused 99999 is reported and the width stays
    // 640. The single quotes keep both spaces in the value. The nested shell and the bad snap
    // count are reported but do not end the session. The get after quit never runs, so stdout
    // holds just two widths.
    const Outcome o = run({"shell"}, "# set, then read back\n"
                                     "set VD000001 Base/Camera/Width 640\n"
                                     "set VD000001 Base/Camera/Width 99999\n"
                                     "get VD000001 Base/Camera/Width\n"
                                     "\n"
                                     "unplug VD000002\n"
                                     "list\n"
                                     "set VD000001 Device/CustomDataDirectory 'two  spaces'\n"
                                     "shell\n"
                                     "snap VD000001 none\n"
                                     "quit\n"
                                     "get VD000001 Base/Camera/Width\n");
    EXPECT_EQ(o.status, 0);
    // regex_match must cover the whole output, so any extra line fails the check. The "#" line is
    // the list header.
    EXPECT_TRUE(std::regex_match(o.out, std::regex("640\n640\nAbsent\n#.*\n"
                                                   "0 +VD000001 .* Present\n"
                                                   "1 +VD000002 .* Absent\n"
                                                   "two  spaces\n")))
        << o.out;
    EXPECT_EQ(o.err, "zkdmctl: set: writing Base/Camera/Width failed: PH_VALUE_TOO_LARGE (-2017)\n"
                     "zkdmctl: shell: works only as zkdmctl shell, not inside shell or run\n"
                     "zkdmctl: snap: count must be a positive whole number, got 'none'\n"
                     "usage: snap <serial> [<count>]\n");
}

// run stops at the first failing line, names the file and line, and exits with the status of
// the failure; the lines before it have acted on the same open library.
TEST_F(Zkdmctl, RunStopsAtTheFailingLine) {
    using namespace std::string_literals;
    const struct {
        std::string script;
        int status;
        const char* out;
        std::string err; // after "zkdmctl: <file>:"
    } cases[] = {
        {"# Windows line ends\r\n"
         "set VD000001 Base/Camera/Width 640\r\n"
         "get VD000001 Base/Camera/Width\r\n"
         "set VD000001 Base/Camera/Width 99999\r\n"
         "get VD000001 Base/Camera/Width\r\n",
         1, "640\n640\n", "4: set: writing Base/Camera/Width failed: PH_VALUE_TOO_LARGE (-2017)\n"},
        {"unplug VD000001\nsnap VD000001 2x\nreplug VD000001\n", 2, "Absent\n",
         "2: snap: count must be a positive whole number, got '2x'\n"
         "usage: snap <serial> [<count>]\n"},
        {"list --serials\n\nset VD000001 Device/CustomDataDirectory \"open\n", 2,
         "VD000001\nVD000002\n", "3: unterminated \" quote\n"},
        {"run other\n", 2, "", "1: run: works only as zkdmctl run, not inside shell or run\n"},
        {"get VD000001 Device/Serial\0 Device/Family\n"s, 2, "", "1: the line holds a NUL byte\n"},
        {"get VD000001 Device/Serial\nexit\nfrob\n", 0, "VD000001\n", ""},
    };
    for (const auto& c : cases) {
        const fs::path script = file("steps", c.script);
        const Outcome o = run({"run", script.string()});
        EXPECT_EQ(o.status, c.status) << c.script;
        EXPECT_EQ(o.out, c.out) << c.script;
        // An empty expectation means nothing at all on standard error. Otherwise the message
        // follows the script's path, a colon and the line number.
        EXPECT_EQ(o.err, c.err.empty() ? "" : "zkdmctl: " + script.string() + ":" + c.err)
            << c.script;
    }
}

// The library's rate falls to 0 only some while after the last frame; live shows 0 as soon as
// the device is out.
TEST_F(Zkdmctl, LiveShowsNoFramesWhileTheDeviceIsOut) {
    // 2.6 seconds of live output with the device unplugged at 1.3, before the end as the argument
    // checks require.
    const Outcome o = run({"live", "VD000002", "2.6", "--unplug-at", "1.3"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string line;
    bool unplugged = false;
    int reportsWhileOut = 0;
    // Once a line mentions "unplugged", every later rate line must read 0.00 frames/s, and at
    // least one such line must appear.
    while (std::getline(lines, line)) {
        unplugged = unplugged || line.find("unplugged") != std::string::npos;
        if (unplugged && line.find("frames/s") != std::string::npos) {
            EXPECT_NE(line.find(" 0.00 frames/s"), std::string::npos) << line;
            ++reportsWhileOut;
        }
    }
    EXPECT_TRUE(unplugged) << o.out;
    EXPECT_GE(reportsWhileOut, 1) << o.out;
}

} // namespace
