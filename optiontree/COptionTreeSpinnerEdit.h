#pragma once

#include <QLineEdit>

#include <memory>

class COptionTreeSpinnerButton;
class QMenu;

// The text field inside a spinner. Up and Down step the value; Enter confirms typed text;
// Escape and leaving the spinner restore the text of the last report.
class COptionTreeSpinnerEdit : public QLineEdit {
    Q_OBJECT

public:
    // Command ids of the context menu.
    static constexpr int kUndo = 199;
    static constexpr int kCut = 768;
    static constexpr int kCopy = 769;
    static constexpr int kPaste = 770;
    static constexpr int kClear = 771;
    static constexpr int kSelectAll = 0x7400;

    explicit COptionTreeSpinnerEdit(COptionTreeSpinnerButton& owner);

    const QString& GetSavedText() const { return m_savedText; }
    void SetSavedText(const QString& text) { m_savedText = text; }

    // The context menu with its entries enabled as the spinner's options allow.
    std::unique_ptr<QMenu> CreateContextMenu();
    // Carries out a context-menu command; ignored unless the spinner lets the user edit.
    void RunCommand(int commandId);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    COptionTreeSpinnerButton& m_owner;
    QString m_savedText;
};
