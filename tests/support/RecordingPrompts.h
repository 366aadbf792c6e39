#pragma once

#include "prompt/PromptService.h"

#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// One box as it was shown.
struct Box {
    QString text;
    PromptIcon icon;
    PromptButtons buttons;
    bool operator==(const Box&) const = default;
};

inline Box Warning(const QString& text) {
    return {text, PromptIcon::Warning, PromptButtons::Ok};
}

inline void PrintTo(const Box& box, std::ostream* out) {
    *out << '"' << box.text.toStdString() << "\" icon " << static_cast<int>(box.icon) << " buttons "
         << static_cast<int>(box.buttons);
}

// Answers every box and file dialog without a user and keeps what was asked.
class RecordingPrompts : public PromptService {
public:
    // Boxes are answered with OK, or by `answer` when it is set (it may also act, e.g. run a
    // timer tick while the box is "on screen"); file dialogs with the preset names.
    PromptAnswer ShowMessage(const QString& text, PromptIcon icon, PromptButtons buttons) override;
    QString GetOpenFileName(const QString& caption, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& filter,
                            const QString& defaultSuffix) override;

    std::vector<Box> boxes;
    // The texts of the boxes, and the captions of the file dialogs, in order.
    QStringList texts;
    std::function<PromptAnswer(const QString& text)> answer;
    QString openFileName;
    QString saveFileName;
};
