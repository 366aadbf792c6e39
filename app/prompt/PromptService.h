#pragma once

#include <QObject>
#include <QString>

class QWidget;

// What a message box shows besides its text.
enum class PromptIcon { Error, Warning, Information, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Message boxes and file dialogs of the program. The default shows Qt's boxes and dialogs;
// tests give their own answers. Only the user-interface thread may call it, except for
// PostMessage.
class PromptService {
public:
    virtual ~PromptService() = default;

    // Shows a modal box and returns the button chosen (Cancel, or No without a Cancel button,
    // when the box is closed otherwise).
    virtual PromptAnswer ShowMessage(const QString& text, PromptIcon icon,
                                     PromptButtons buttons) = 0;
    // The file to open or to save to; empty when the user cancels. filter is in Qt's form,
    // e.g. "zk-settings Files (*.xml)".
    virtual QString GetOpenFileName(const QString& caption, const QString& filter) = 0;
    virtual QString GetSaveFileName(const QString& caption, const QString& filter,
                                    const QString& defaultSuffix) = 0;

    // Shows a box with an OK button from any thread without waiting for it: the box is shown
    // on the user-interface thread once the current event there is handled.
    void PostMessage(const QString& text, PromptIcon icon);

    // The window boxes are centred on; none: the active window.
    void SetParentWindow(QWidget* parent) { m_parent = parent; }
    QWidget* ParentWindow() const { return m_parent; }

private:
    QWidget* m_parent = nullptr;
    // Posted boxes run in the context of this object, so that boxes still queued when the
    // service goes away are dropped instead of reaching a deleted service.
    QObject m_postContext;
};

// Qt's message boxes (title "zkQuorin") and file dialogs.
class QtPromptService : public PromptService {
public:
    PromptAnswer ShowMessage(const QString& text, PromptIcon icon, PromptButtons buttons) override;
    QString GetOpenFileName(const QString& caption, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& filter,
                            const QString& defaultSuffix) override;
};
