// One run of the program's window, headless, driven as a user drives it: buttons clicked,
// devices chosen, rows expanded, values typed, the row menu used, boxes answered.
#pragma once

#include "dialog/CQuorinDlg.h"
#include "dialog/DialogIds.h"

#include "RecordingPrompts.h"

#include <QDir>
#include <QStringList>

#include <functional>
#include <memory>

class COptionTreeItem;

class WindowSession {
public:
    // Files the run chooses in its file dialogs go into filesFolder.
    explicit WindowSession(const QString& filesFolder);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Starts the window as the program does; false when it did not come up (the program would
    // end here).
    bool Start();
    // Closes and destroys the window, as the window's close command and the end of the program
    // do. Nothing happens without a window.
    void Quit();
    bool HasWindow() const { return m_dialog != nullptr; }
    bool IsUp() const { return m_up; }

    CQuorinDlg& Dialog() const { return *m_dialog; }
    RecordingPrompts& Prompts() { return *m_prompts; }
    QString FilePath(const QString& name) const { return m_files.filePath(name); }

    // Clicks the button once it is enabled (or after a deadline).
    void Click(int id);
    QString Caption(int id) const;
    bool IsEnabled(int id) const;
    QStringList DeviceEntries() const;
    // Chooses a device in the selector; false when it is not listed.
    bool Choose(const QString& serial);

    // The row reached through the labels of its ancestors and its own, expanding on the way as
    // a user does; none when there is none.
    COptionTreeItem* Row(const QStringList& path);
    // Expands or collapses a row as a click on its box does; the refresh the window runs after
    // an expansion is handled before this returns.
    void Toggle(COptionTreeItem& row);
    // Clicks the row's value, types text over it and presses Return; false when no editor
    // opened.
    bool TypeValue(COptionTreeItem& row, const QString& text);
    // Clicks the row's drop-down list and steps through it with the arrow keys until it shows
    // text, then presses Return; false when no editor opened or the text is not offered.
    bool ChooseValue(COptionTreeItem& row, const QString& text);
    // Right-clicks the row and chooses the first entry of the menu that opens; the entries
    // offered.
    QStringList RightClickAndChoose(COptionTreeItem& row);

    // Handles events until condition holds or the deadline passes; whether it holds.
    static bool Eventually(const std::function<bool()>& condition, int deadline_ms);

private:
    QDir m_files;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<CQuorinDlg> m_dialog;
    bool m_up = false;
};
