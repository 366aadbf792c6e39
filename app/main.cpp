// zkQuorin: lists the cameras of the device-manager library, shows every setting of the one
// opened in a property grid, and shows its images.
#include "dialog/CQuorinApp.h"

#include "prompt/PromptService.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zkquorin/zkquorin.png")));
    QtPromptService prompts;
    CQuorinApp app;
    return app.Run(prompts, CQuorinApp::CommandLineOf(QApplication::arguments()));
}
