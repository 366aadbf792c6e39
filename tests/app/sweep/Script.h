// The scripted run of the program: what a user does from starting the window to quitting it,
// step by step, and what each step must have achieved.
#pragma once

#include "WindowSession.h"

#include <QString>

#include <vector>

struct ImageBuffer;

enum class Step {
    Start,
    List,
    Select,
    Init,
    Expand,
    EditInt,
    EditDouble,
    EditDropDown,
    CallMethod,
    Live,
    Abort,
    Stop,
    Snap,
    SaveBmp,
    Export,
    Import,
    SaveNo,
    SaveYes,
    DefaultYes,
    DefaultNo,
    Close,
    Quit,
};

class Script {
public:
    explicit Script(WindowSession& session) : m_session(session) {}

    static std::vector<Step> AllSteps();
    static const char* Name(Step step);
    // The steps that bring the window into the state the step starts from, in order.
    static std::vector<Step> Prerequisites(Step step);
    // The step that follows in the script (quitting is followed by starting again).
    static Step Next(Step step);
    // A box the step shows when everything goes well (the questions of Save and Default).
    static bool IsExpectedBox(Step step, const QString& text);
    // A box the program shows for a failure in this step without naming the library's code.
    static bool IsFailureBoxOf(Step step, const QString& text);

    // Sets up what the step is checked against (stale files removed, a value moved away from
    // what loading settings brings back). Calls the library, so it runs before a failure is
    // armed.
    void Prepare(Step step);
    // Does the step as a user does; returns once the step is through, once a box other than
    // an expected one is on screen, or at a deadline.
    void Perform(Step step);
    // What the step left undone; empty when it did everything. Calls the library, so it runs
    // once no failure is armed any more.
    QString Missing(Step step);

private:
    // Boxes other than the step's expected ones since the step began.
    bool UnexpectedBoxShown(Step step) const;
    bool NewFrameShown() const;
    void PerformAcquisition(Step step);
    void ExpandEveryList();
    QString MissingExpansion();
    QString MissingValue(const char* name, const QString& wanted);
    QString MissingGain(double wanted);
    QString MissingFile(const QString& path) const;

    WindowSession& m_session;
    std::size_t m_boxesBefore = 0;
    const ImageBuffer* m_shownBefore = nullptr;
    bool m_newFrame = false;
    int m_listRebuilds = 0;
    QStringList m_menuOffered;
};
