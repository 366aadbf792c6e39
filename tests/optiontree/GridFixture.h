#pragma once

#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemStatic.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Records what the grid tells its owner and answers with preset results.
class RecordingTarget : public COptionTreeNotifyTarget {
public:
    struct Record {
        int code;
        COptionTreeItem* item;
        bool operator==(const Record&) const = default;
    };

    int OnOptionTreeNotify(int controlId, const PGNOTIFY& notify) override;

    std::vector<Record> records;
    std::map<int, int> answers;                    // result per code; 0 when not given
    std::function<void(const PGNOTIFY&)> onNotify; // runs before the answer is returned
    int Count(int code) const;
    std::vector<Record> Only(int code) const;
};

void PrintTo(const RecordingTarget::Record& record, std::ostream* out);

// A shown, active grid (a top-level window, no description panel unless asked) whose
// notifications are recorded.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeGrid(QSize size, quint32 options);

    COptionTreeItemStatic* AddStatic(const QString& label, COptionTreeItem* parent = nullptr);
    // Lets the grid paint and delivers posted events (the spinner's messages).
    void Flush();
    // Points in list-window coordinates on a row's label, value and expand box.
    QPoint LabelPoint(const COptionTreeItem& item);
    QPoint ValuePoint(const COptionTreeItem& item);
    QPoint ExpandBoxPoint(const COptionTreeItem& item);
    QWidget* ListWindow() { return grid->GetList().viewport(); }
    void Click(QPoint point);
    void DoubleClick(QPoint point);
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<COptionTree> grid;
    RecordingTarget target;
};
