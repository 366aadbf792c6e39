// Where the sweep of each step leaves its figures, and their sum over the whole script.
#pragma once

#include "Script.h"

#include <QString>

// The figures of one step's sweep: pairs survived and tried, runs, armed calls not reached,
// failures made up for without a box and the milliseconds taken; then one line per fault.
QString ResultsFile(Step step);

// Prints "(operation, step) pairs survived/tried: X/Y" over every step, with the faults. 0 when
// every step left results with this build of the program and every pair tried survived.
int PrintSweepSummary();
