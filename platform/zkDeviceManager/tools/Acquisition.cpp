/*
 * Drives frame acquisition for the snap and live commands through the library's request calls:
 * queue an image request, wait for a result, read that request's entry in the request list, then
 * unlock it. snap handles one request at a time and prints a line per frame. live fills the queue
 * until the library refuses more, polls for results in 100 ms steps, and after the first failed
 * result stops requesting and resets the queue until the device's State reads Present again.
 * liveOptions turns the words after the serial into the total time and the optional unplug and
 * replug times that live acts on. Any failing library call reaches the caller as a Failure thrown
 * by check.
 */
#include "Acquisition.h"

#include "Arguments.h"

#include <chrono>
#include <cstdio>

namespace zkdmctl {

namespace {

// Long enough for any frame rate the cameras offer; a frame later than this is an error.
constexpr int32_t kResultTimeout_ms = 5000;
// How long live waits for a result before it looks at the clock again.
constexpr int32_t kLivePoll_ms = 100;

// A request's entry in the request list.
zkHandle requestEntry(zkHandle driver, int32_t requestNr) {
    // The request list is looked up again on each call; request 3 is its member "Entry 3".
    return memberOf(driverList(driver, ZK_DLT_REQUEST, "request"),
                    "Entry " + std::to_string(requestNr));
}

// A nonzero Result means the request delivered no frame, so only the Result's text is printed and
// no image property is read.
void describeFrame(zkHandle driver, int32_t requestNr) {
    const zkHandle entry = requestEntry(driver, requestNr);
    const std::string request = "request " + std::to_string(requestNr);
    // Both helpers add the request to the failure message, e.g. "reading Image/Width of request 3
    // failed".
    auto text = [&](const std::string& path) {
        return readText(memberOf(entry, path), 0, path + " of " + request);
    };
    auto real = [&](const std::string& path) {
        return readReal(memberOf(entry, path), path + " of " + request);
    };
    if (readWhole(memberOf(entry, "Result"), "Result of " + request) != 0) {
        std::printf("%s: %s\n", request.c_str(), text("Result").c_str());
        return;
    }
    std::printf("frame %s (%s): %s %sx%s, line pitch %s, exposure %s us, gain %.2f dB, "
                "average %.1f\n",
                text("Info/FrameID").c_str(), request.c_str(), text("Image/PixelFormat").c_str(),
                text("Image/Width").c_str(), text("Image/Height").c_str(),
                text("Image/LinePitch").c_str(), text("Info/ExposeTime_us").c_str(),
                real("Info/Gain_dB"), real("Info/ImageAverage"));
}

} // namespace

// words[0] is the total time and must be above 0; the live command's minimum of two arguments
// guarantees it exists. The remaining words are read as option and value pairs.
LiveOptions liveOptions(std::span<const std::string> words) {
    LiveOptions options;
    options.seconds = seconds(words[0], "seconds", false);
    for (size_t i = 1; i < words.size(); i += 2) {
        const std::string& option = words[i];
        // Points at the optional that this option fills, or is null for an unknown option.
        std::optional<double>* at = option == "--unplug-at"   ? &options.unplugAt
                                    : option == "--replug-at" ? &options.replugAt
                                                              : nullptr;
        if (at == nullptr) {
            throw UsageError{"unknown option " + quoted(option)};
        }
        // The option is the last word, so it has no value after it.
        if (i + 1 == words.size()) {
            throw UsageError{option + " needs a number of seconds"};
        }
        if (at->has_value()) {
            throw UsageError{option + " is given twice"};
        }
        *at = seconds(words[i + 1], option, true);
        // Times may be 0 but must lie strictly inside the run: with "live 5", "--unplug-at 4.9" is
        // accepted and "--unplug-at 5" is refused.
        if (**at >= options.seconds) {
            throw UsageError{option + " must come before the end of the " + words[0] +
                             " seconds, got " + quoted(words[i + 1])};
        }
    }
    // Either option may be given alone; when both are given, replugging must come strictly after
    // unplugging.
    if (options.unplugAt && options.replugAt && *options.replugAt <= *options.unplugAt) {
        throw UsageError{"--replug-at must come after --unplug-at"};
    }
    return options;
}

void snap(zkHandle driver, int32_t frames) {
    for (int32_t i = 1; i <= frames; ++i) {
        const std::string frame = "frame " + std::to_string(i);
        // Only a negative result counts as a failure; zero or any positive value means the request
        // was queued.
        const zkResult queued = requestImage(driver, 0, 0);
        if (queued < 0) {
            check(queued, "requesting " + frame + " failed");
        }
        int32_t requestNr = -1;
        // The 5000 ms wait is per frame, and requestNr receives the request that finished.
        check(waitForResult(driver, kResultTimeout_ms, 0, &requestNr),
              "waiting for " + frame + " failed");
        describeFrame(driver, requestNr);
        // The request is unlocked only after describeFrame has read its entry.
        check(unlockRequest(driver, requestNr),
              "releasing request " + std::to_string(requestNr) + " failed");
    }
}

// The unplugged and replugged flags make each action happen at most once, and nextReport counts
// whole seconds from the start.
void live(const Device& device, const LiveOptions& options) {
    using Clock = std::chrono::steady_clock;
    const zkHandle driver = openedDriver(device);
    const zkHandle statistics = driverList(driver, ZK_DLT_STATISTICS, "statistics");
    const zkHandle state = memberOf(device.entry, "State");
    auto present = [&] { return readText(state, 0, "the State of " + device.serial) == "Present"; };
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    bool unplugged = false;
    bool replugged = false;
    bool stopped = false;
    int nextReport = 1;
    while (elapsed() < options.seconds) {
        // The action fires on the first pass at or after its time, so it can land up to one poll
        // interval late.
        if (options.unplugAt && !unplugged && elapsed() >= *options.unplugAt) {
            setPresent(device.serial, false);
            unplugged = true;
            std::printf("%5.1f s  unplugged, State %s\n", elapsed(),
                        readText(state, 0, "State").c_str());
        }
        if (options.replugAt && !replugged && elapsed() >= *options.replugAt) {
            setPresent(device.serial, true);
            replugged = true;
            std::printf("%5.1f s  plugged in again, State %s\n", elapsed(),
                        readText(state, 0, "State").c_str());
        }
        // Like an acquisition worker, requests stop after a failure until the device is back.
        const bool requesting = !stopped || present();
        // Requests are queued until the library refuses one; any request that is accepted ends a
        // stop.
        while (requesting && requestImage(driver, 0, 0) >= 0) {
            stopped = false;
        }
        int32_t requestNr = -1;
        // A wait that returns no result within 100 ms skips straight to the clock checks, so the
        // loop stays responsive to the unplug, replug and report times.
        if (waitForResult(driver, kLivePoll_ms, 0, &requestNr) == ZK_OK) {
            const std::string request = "request " + std::to_string(requestNr);
            const zkHandle result = memberOf(requestEntry(driver, requestNr), "Result");
            // Only the first failure after requesting stops is printed and reset; further failed
            // results that arrive while stopped are simply unlocked.
            if (readWhole(result, "Result of " + request) < 0 && !stopped) {
                std::printf("%5.1f s  %s failed: %s\n", elapsed(), request.c_str(),
                            readText(result, 0, "Result of " + request).c_str());
                stopped = true;
                check(resetRequestQueue(driver, 0, 0), "resetting the request queue failed");
            }
            check(unlockRequest(driver, requestNr), "releasing " + request + " failed");
        }
        // Reports are due at 1 s, 2 s and so on. If the loop falls behind, nextReport advances by
        // one per pass, so the missed reports come out on the following passes.
        if (elapsed() >= nextReport) {
            // The library's rate falls to 0 only some time after the last frame; a device that
            // is not present delivers none now.
            const double rate =
                present() ? readReal(memberOf(statistics, "FramesPerSecond"), "FramesPerSecond")
                          : 0.0;
            std::printf("%5.1f s  %6.2f frames/s  frames %s  errors %s\n", elapsed(), rate,
                        readText(memberOf(statistics, "FrameCount"), 0, "FrameCount").c_str(),
                        readText(memberOf(statistics, "ErrorCount"), 0, "ErrorCount").c_str());
            std::fflush(stdout);
            ++nextReport;
        }
    }
    // Requests still queued when the time runs out go to resetRequestQueue before live returns.
    check(resetRequestQueue(driver, 0, 0), "resetting the request queue failed");
}

} // namespace zkdmctl
