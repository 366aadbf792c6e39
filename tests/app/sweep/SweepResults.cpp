/*
 * Reads back the results file each step's sweep left and sums them into one report and an exit
 * status. ResultsFile places a step's file under SWEEP_RESULTS_DIR, named after Script::Name.
 * PrintSweepSummary reads six figures from the head of each file, then treats every other
 * non-empty line as a fault. It fails unless each step has a file from this build and every tried
 * pair survived.
 */
#include "SweepResults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

QString ResultsFile(Step step) {
    // For example, the Live step maps to Live.txt in the results folder.
    return QDir(QStringLiteral(SWEEP_RESULTS_DIR)).filePath(Script::Name(step) + QString(".txt"));
}

int PrintSweepSummary() {
    int survived = 0, tried = 0, runs = 0, unreached = 0, silent = 0;
    qint64 elapsed_ms = 0;
    QStringList faults, missing;
    // Results older than this program come from an earlier build and do not count.
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    for (const Step step : Script::AllSteps()) {
        QFile file(ResultsFile(step));
        // A file older than the running executable, or one that cannot be opened, marks the step
        // as missing instead of adding zeros.
        if (QFileInfo(file).lastModified() < built ||
            !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            missing.append(Script::Name(step));
            continue;
        }
        QTextStream in(&file);
        int stepSurvived = 0, stepTried = 0, stepRuns = 0, stepUnreached = 0, stepSilent = 0;
        qint64 stepElapsed = 0;
        in >> stepSurvived >> stepTried >> stepRuns >> stepUnreached >> stepSilent >> stepElapsed;
        survived += stepSurvived;
        tried += stepTried;
        runs += stepRuns;
        unreached += stepUnreached;
        silent += stepSilent;
        elapsed_ms += stepElapsed;
        // Reading lines resumes on the line holding the last figure; trimming and skipping empty
        // lines keeps that empty remainder out of the faults.
        while (!in.atEnd()) {
            if (const QString line = in.readLine().trimmed(); !line.isEmpty()) {
                faults.append(line);
            }
        }
    }
    std::printf("(operation, step) pairs survived/tried: %d/%d\n"
                "%d runs, %d armed calls not reached, %d failures made up for without a box, "
                "%.0f s of sweeping\n",
                survived, tried, runs, unreached, silent, static_cast<double>(elapsed_ms) / 1000.0);
    for (const QString& fault : faults) {
        std::printf("  not survived: %s\n", qPrintable(fault));
    }
    if (!missing.isEmpty()) {
        std::printf("no results of this build for: %s\n", qPrintable(missing.join(", ")));
    }
    // Exit status 0 needs both results from this build for every step and survived equal to tried.
    return missing.isEmpty() && survived == tried ? 0 : 1;
}
