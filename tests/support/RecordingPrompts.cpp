/*
 * Records every message box and every file-dialog caption in order, and answers each without a
 * user: boxes by the optional answer callback or OK, file dialogs with the preset names.
 */
#include "RecordingPrompts.h"

PromptAnswer RecordingPrompts::ShowMessage(const QString& text, PromptIcon icon,
                                           PromptButtons buttons) {
    boxes.push_back({text, icon, buttons});
    texts.append(text);
    return answer ? answer(text) : PromptAnswer::Ok;
}

QString RecordingPrompts::GetOpenFileName(const QString& caption, const QString&) {
    texts.append(caption);
    return openFileName;
}

QString RecordingPrompts::GetSaveFileName(const QString& caption, const QString&, const QString&) {
    texts.append(caption);
    return saveFileName;
}
