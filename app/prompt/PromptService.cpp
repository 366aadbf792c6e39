/*
 * Carries out the prompt interface with Qt. Message boxes turn the program's icon and button
 * choices into QMessageBox settings and turn its result back into an answer. The file dialogs
 * return the chosen path, or an empty string. PostMessage defers its box through the event loop so
 * that it can be asked for from any thread.
 */
#include "prompt/PromptService.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>

void PromptService::PostMessage(const QString& text, PromptIcon icon) {
    // A queued call with m_postContext as its context runs the lambda on that object's thread,
    // later in its event loop. The box therefore never opens inside the caller's own stack.
    QMetaObject::invokeMethod(
        &m_postContext, [this, text, icon] { ShowMessage(text, icon, PromptButtons::Ok); },
        Qt::QueuedConnection);
}

namespace {

QMessageBox::Icon ToQtIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the four listed, which then shows no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

PromptAnswer FromQtAnswer(int answer, PromptButtons buttons) {
    switch (answer) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        // A Yes/No box has no Cancel button, so any other result there counts as No.
        return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
}

} // namespace

PromptAnswer QtPromptService::ShowMessage(const QString& text, PromptIcon icon,
                                          PromptButtons buttons) {
    QMessageBox box(ToQtIcon(icon), QStringLiteral("zkQuorin"), text, ToQtButtons(buttons),
                    ParentWindow());
    return FromQtAnswer(box.exec(), buttons);
}

QString QtPromptService::GetOpenFileName(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(ParentWindow(), caption, QString(), filter);
}

QString QtPromptService::GetSaveFileName(const QString& caption, const QString& filter,
                                         const QString& defaultSuffix) {
    QFileDialog dialog(ParentWindow(), caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The user named the file in this dialog; it is replaced without a second question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt appends this suffix when the typed name has none, so "run" with "xml" becomes "run.xml".
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}
