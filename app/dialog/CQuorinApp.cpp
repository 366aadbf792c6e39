/*
 * Runs the main dialog once as a modal loop and returns its result as the program's.
 */
#include "dialog/CQuorinApp.h"

#include "dialog/CQuorinDlg.h"

#include "prompt/PromptService.h"

#include <QCoreApplication>
#include <QStringList>

// Drops the program name, so the arguments {prog, w=800, h=600} become "w=800 h=600".
QString CQuorinApp::CommandLineOf(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

int CQuorinApp::Run(PromptService& prompts, const QString& commandLine) {
    // The settings root of the platform's framework; the program keeps nothing there.
    QCoreApplication::setOrganizationName(
        QStringLiteral("Vom lokalen Anwendungs-Assistenten generierte Anwendungen"));
    QCoreApplication::setApplicationName(QStringLiteral("zkQuorin"));

    CQuorinDlg dialog(prompts, commandLine);
    prompts.SetParentWindow(&dialog);
    // Prompts use the dialog as their parent only while it exists; when start-up fails, -1 is
    // returned without entering exec.
    const bool started = dialog.OnInitDialog();
    const int result = started ? dialog.exec() : -1;
    prompts.SetParentWindow(nullptr);
    return result;
}
