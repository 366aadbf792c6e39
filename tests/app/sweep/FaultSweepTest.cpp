// The fault sweep: the scripted run of the window, first recorded to learn which library
// operations each step calls, then repeated with one of those calls failing, for every
// (operation, step) pair: the first call of the operation in the step, and for operations
// called more than once the middle and the last call too.
//
// What a run must show, once the failure happened:
// - no crash and no hang (a watchdog ends the process when a run outlives its deadline);
// - the user is told, or the step still did all it should. A box tells the user when it names
//   the failing code (its name or number) or is the box the program has for a failure of
//   that step. A failure the program does not report is accepted only when the user got
//   what the step asked for all the same: a failed wait or queueing of the acquisition thread
//   that the next turn of its loop makes up for, a failed read in a refresh tick that the next
//   tick repeats, a lost frame while live when the next frame is shown. A step that did not
//   do its work and said nothing counts as a fault;
// - the program keeps working: a step that failed succeeds when it is repeated, and the next
//   step of the script succeeds after it, without further boxes.
#include "Script.h"
#include "SweepResults.h"
#include "Watchdog.h"

#include <zkDeviceManagerTest.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <map>

namespace {

// A code the operation can really answer with, or one that says what went wrong in the terms
// of the operation; never one of its ordinary answers (a device not found, a queue that is
// full, a wait that timed out), which the program takes as such.
zkResult FittingCode(zkOperation op) {
    switch (op) {
    case ZK_OP_DMR_Init:
        return DEV_INIT_FAILED;
    case ZK_OP_getDeviceCount:
    case ZK_OP_closeLibrary:
        return DEV_LIBRARY_NOT_INITIALISED;
    case ZK_OP_openDevice:
        return DEV_NOT_PRESENT;
    case ZK_OP_queryDriverHandle:
    case ZK_OP_closeDevice:
        return DEV_HANDLE_INVALID;
    case ZK_OP_findDriverList:
        return DEV_LIST_NOT_FOUND;
    case ZK_OP_findComponent:
        return PH_COMPONENT_NOT_FOUND;
    case ZK_OP_getFirstChild:
    case ZK_OP_getNextSibling:
    case ZK_OP_getListSize:
        return PH_INVALID_LIST_ID;
    case ZK_OP_restoreDefault:
    case ZK_OP_writeString:
        return PH_NO_WRITE_RIGHTS;
    case ZK_OP_readInt:
    case ZK_OP_readDouble:
    case ZK_OP_readString:
    case ZK_OP_readStringArray:
    case ZK_OP_getStringParameter:
        return PH_NO_READ_RIGHTS;
    case ZK_OP_getIntDictionary:
    case ZK_OP_getDoubleDictionary:
    case ZK_OP_getInt64Dictionary:
    case ZK_OP_getDictionarySize:
        return PH_TRANSLATION_TABLE_CORRUPTED;
    case ZK_OP_callMethod:
        return PH_INVALID_PARAMETER_LIST;
    case ZK_OP_findDevice:
    case ZK_OP_requestImage:
    case ZK_OP_waitForResult:
    case ZK_OP_resetRequestQueue:
        return DEV_INTERNAL_ERROR;
    case ZK_OP_unlockRequest:
        return DEV_INVALID_REQUEST_NUMBER;
    case ZK_OP_getRequestImageBuffer:
    case ZK_OP_createImageBuffer:
    case ZK_OP_createImageBufferWithMemory:
    case ZK_OP_releaseImageBuffer:
    case ZK_OP_releaseImageBufferWithMemory:
        return DEV_IMAGE_BUFFER_INVALID;
    case ZK_OP_loadSettings:
    case ZK_OP_loadFamilyDefaultSettings:
        return DEV_SETTING_NOT_FOUND;
    case ZK_OP_saveSettings:
    case ZK_OP_saveFamilyDefaultSettings:
        return DEV_FILE_ACCESS_FAILED;
    default:
        return PH_COMPONENT_ID_INVALID;
    }
}

using CallCounts = std::array<uint64_t, ZK_OP_COUNT>;

CallCounts CountCalls() {
    CallCounts counts{};
    for (int op = 0; op < ZK_OP_COUNT; ++op) {
        counts[op] = zkTestCallCount(static_cast<zkOperation>(op));
    }
    return counts;
}

// The calls of the step to try to fail: the first, and the middle and the last one of an
// operation called more than once.
std::vector<uint64_t> CallsToFail(uint64_t calls) {
    std::vector<uint64_t> picked = {1};
    if (calls >= 3) {
        picked.push_back((calls + 1) / 2);
    }
    if (calls >= 2) {
        picked.push_back(calls);
    }
    return picked;
}

struct RunResult {
    bool reached = false; // the armed call was made
    bool told = false;    // a box reported the failure while the step ran
    QString problem;      // empty: survived
};

class SweepRunner {
public:
    explicit SweepRunner(Watchdog& watchdog) : m_watchdog(watchdog) {}

    // The calls of every operation in the step, when nothing fails; a problem of the clean run
    // in `problem`.
    CallCounts Record(Step step, QString& problem) {
        WindowSession session(m_files.path());
        Script script(session);
        problem = Prefix(script, session, step);
        if (!problem.isEmpty()) {
            return {};
        }
        script.Prepare(step);
        const std::size_t boxes = session.Prompts().boxes.size();
        const CallCounts before = CountCalls();
        m_watchdog.Watch(std::string("clean ") + Script::Name(step), std::chrono::seconds(120));
        script.Perform(step);
        CallCounts calls = CountCalls();
        for (int op = 0; op < ZK_OP_COUNT; ++op) {
            calls[op] -= before[op];
        }
        problem = Outcome(script, session, step, boxes);
        Finish(session);
        return calls;
    }

    RunResult RunWithFailure(Step step, zkOperation op, uint64_t call) {
        const zkResult code = FittingCode(op);
        RunResult result;
        WindowSession session(m_files.path());
        Script script(session);
        try {
            result.problem = Prefix(script, session, step);
            if (!result.problem.isEmpty()) {
                result.reached = true;
                result.problem = "before the failure: " + result.problem;
                Finish(session);
                return result;
            }
            script.Prepare(step);
            const std::size_t boxesAtFailure = session.Prompts().boxes.size();
            const uint64_t before = zkTestCallCount(op);
            zkTestFailCall(op, call, code);
            m_watchdog.Watch(std::string(Script::Name(step)) + " with call " +
                                 std::to_string(call) + " of " + zkTestOperationName(op) +
                                 " failing",
                             std::chrono::seconds(120));
            script.Perform(step);
            QCoreApplication::processEvents();
            result.reached = zkTestCallCount(op) - before >= call;
            zkTestReset();
            if (result.reached) {
                result.problem = Judge(script, session, step, code, boxesAtFailure, result.told);
            }
        } catch (const std::exception& error) {
            result.reached = true;
            result.problem = QStringLiteral("the run ended in an exception: ") + error.what();
        }
        Finish(session);
        return result;
    }

private:
    // Runs the steps before `step`; what went wrong, if anything.
    static QString Prefix(Script& script, WindowSession& session, Step step) {
        for (const Step earlier : Script::Prerequisites(step)) {
            script.Prepare(earlier);
            const std::size_t boxes = session.Prompts().boxes.size();
            script.Perform(earlier);
            if (QString problem = Outcome(script, session, earlier, boxes); !problem.isEmpty()) {
                return QStringLiteral("%1: %2").arg(Script::Name(earlier), problem);
            }
        }
        return {};
    }

    // What is wrong with a step run without failures: work left undone or a box it should not
    // have shown.
    static QString Outcome(Script& script, WindowSession& session, Step step,
                           std::size_t boxesBefore) {
        QString problem = script.Missing(step);
        const std::vector<Box>& boxes = session.Prompts().boxes;
        for (std::size_t i = boxesBefore; i < boxes.size() && problem.isEmpty(); ++i) {
            if (!Script::IsExpectedBox(step, boxes[i].text)) {
                problem = "box \"" + boxes[i].text + "\"";
            }
        }
        return problem;
    }

    static bool Reports(Step step, zkResult code, const QString& text) {
        return text.contains(QString::fromLatin1(errorCodeToString(code))) ||
               text.contains(QString::number(code)) || Script::IsFailureBoxOf(step, text);
    }

    static QString Judge(Script& script, WindowSession& session, Step step, zkResult code,
                         std::size_t boxesAtFailure, bool& told) {
        const std::vector<Box>& boxes = session.Prompts().boxes;
        told = false;
        for (std::size_t i = boxesAtFailure; i < boxes.size(); ++i) {
            if (Reports(step, code, boxes[i].text)) {
                told = true;
            } else if (!Script::IsExpectedBox(step, boxes[i].text)) {
                return "a box that does not say what failed: \"" + boxes[i].text + "\"";
            }
        }
        const QString missing = script.Missing(step);
        if (!missing.isEmpty() && !told) {
            return "the step failed and nobody was told: " + missing;
        }
        // The program keeps working: the failed step can be repeated, then the next one runs.
        std::vector<Step> after;
        if (!missing.isEmpty()) {
            after.push_back(step);
        }
        after.push_back(Script::Next(step));
        for (const Step again : after) {
            script.Prepare(again);
            const std::size_t boxes = session.Prompts().boxes.size();
            script.Perform(again);
            QCoreApplication::processEvents();
            if (QString problem = Outcome(script, session, again, boxes); !problem.isEmpty()) {
                // A late report of the failure (a box the worker thread posted) is no problem.
                const std::vector<Box>& shown = session.Prompts().boxes;
                const bool lateReport =
                    problem.startsWith("box ") &&
                    std::all_of(shown.begin() + static_cast<std::ptrdiff_t>(boxes), shown.end(),
                                [&](const Box& box) {
                                    return Reports(step, code, box.text) ||
                                           Script::IsExpectedBox(again, box.text);
                                });
                if (!lateReport) {
                    QStringList texts;
                    for (std::size_t i = boxesAtFailure; i < shown.size(); ++i) {
                        texts.append('"' + shown[i].text + '"');
                    }
                    return QStringLiteral("afterwards %1 fails: %2 (boxes since the failure: %3)")
                        .arg(Script::Name(again), problem, texts.join(", "));
                }
            }
        }
        return {};
    }

    // Ends the window and leaves nothing behind for the next run: no stored settings, no files,
    // the library closed, no failure armed.
    void Finish(WindowSession& session) {
        m_watchdog.Watch("quitting the window", std::chrono::seconds(60));
        session.Quit();
        m_watchdog.Done();
        uint32_t devices = 0;
        for (int closes = 0; closes < 4 && getDeviceCount(&devices) != DEV_LIBRARY_NOT_INITIALISED;
             ++closes) {
            closeLibrary();
        }
        for (const QString& folder : {qEnvironmentVariable("ZKDM_SETTINGS_DIR"), m_files.path()}) {
            QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
                dir.remove(name);
            }
        }
        zkTestReset();
    }

    Watchdog& m_watchdog;
    QTemporaryDir m_files;
};

class FaultSweep : public testing::TestWithParam<Step> {};

TEST_P(FaultSweep, EveryFailingCallIsSurvived) {
    const Step step = GetParam();
    QFile::remove(ResultsFile(step));
    QDir().mkpath(QStringLiteral(SWEEP_RESULTS_DIR));
    QElapsedTimer clock;
    clock.start();
    Watchdog watchdog;
    SweepRunner runner(watchdog);
    zkTestReset();

    QString problem;
    const CallCounts calls = runner.Record(step, problem);
    ASSERT_TRUE(problem.isEmpty())
        << "the clean run of " << Script::Name(step) << ": " << problem.toStdString();

    int tried = 0, survived = 0, runs = 0, unreached = 0, silent = 0;
    QStringList faults;
    // SWEEP_OPERATION=name sweeps that operation alone, to look into one of its faults.
    const QString only = qEnvironmentVariable("SWEEP_OPERATION");
    for (int op = 0; op < ZK_OP_COUNT; ++op) {
        // errorCodeToString only gives text; it cannot fail.
        if (calls[op] == 0 || op == ZK_OP_errorCodeToString) {
            continue;
        }
        const auto operation = static_cast<zkOperation>(op);
        if (!only.isEmpty() && only != zkTestOperationName(operation)) {
            continue;
        }
        bool reached = false, pairSurvived = true;
        QStringList samples;
        for (const uint64_t call : CallsToFail(calls[op])) {
            std::printf("  %s: call %llu of %llu to %s fails\n", Script::Name(step),
                        static_cast<unsigned long long>(call),
                        static_cast<unsigned long long>(calls[op]), zkTestOperationName(operation));
            std::fflush(stdout);
            const RunResult result = runner.RunWithFailure(step, operation, call);
            ++runs;
            if (!result.reached) {
                ++unreached;
                samples.append(QStringLiteral("call %1 not reached").arg(call));
                continue;
            }
            reached = true;
            if (result.problem.isEmpty() && !result.told) {
                // The step did all it should without a word: the failure was made up for.
                ++silent;
                samples.append(QStringLiteral("call %1 made up for without a box").arg(call));
            }
            if (!result.problem.isEmpty()) {
                pairSurvived = false;
                faults.append(QStringLiteral("%1, %2 (call %3 of %4): %5")
                                  .arg(zkTestOperationName(operation), Script::Name(step))
                                  .arg(call)
                                  .arg(calls[op])
                                  .arg(result.problem));
            }
        }
        if (reached) {
            ++tried;
            survived += pairSurvived ? 1 : 0;
        }
        if (!samples.isEmpty()) {
            std::printf("  %s, %s: %s\n", zkTestOperationName(operation), Script::Name(step),
                        qPrintable(samples.join(", ")));
        }
    }

    QFile results(ResultsFile(step));
    ASSERT_TRUE(results.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream(&results) << survived << ' ' << tried << ' ' << runs << ' ' << unreached << ' '
                          << silent << ' ' << clock.elapsed() << '\n'
                          << faults.join('\n') << '\n';
    std::printf("%s: (operation, step) pairs survived/tried: %d/%d in %d runs (%d calls not "
                "reached, %d failures made up for without a box) in %.1f s\n",
                Script::Name(step), survived, tried, runs, unreached, silent,
                static_cast<double>(clock.elapsed()) / 1000.0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Script, FaultSweep, testing::ValuesIn(Script::AllSteps()),
                         [](const testing::TestParamInfo<Step>& info) {
                             return std::string(Script::Name(info.param));
                         });

} // namespace
