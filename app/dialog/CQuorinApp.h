#pragma once

#include <QString>

class PromptService;

// The application: runs the main window once, with the command line, and ends with it.
class CQuorinApp {
public:
    // The text after the program name: the arguments joined by single blanks.
    static QString CommandLineOf(const QStringList& arguments);

    // Shows the main window until it is closed. Returns the window's result: 0 after a normal
    // close, -1 when it could not come up.
    int Run(PromptService& prompts, const QString& commandLine);
};
