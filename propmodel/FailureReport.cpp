/*
 * Turns a library exception into warning text and runs actions so that such a failure ends in a
 * warning box instead of reaching the caller.
 */
#include "propmodel/FailureReport.h"

#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

QString DescribeFailure(const Tolvex::revavaz::TolvexRevavazException& error) {
    return QStringLiteral("%1 (%2, %3)")
        .arg(QString::fromStdString(error.what()), QString::fromStdString(error.errorCodeName()),
             QString::fromStdString(error.origin()));
}

bool RunReported(PromptService& prompts, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        prompts.ShowMessage(DescribeFailure(error), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
}
