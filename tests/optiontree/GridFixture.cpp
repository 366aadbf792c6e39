/*
 * Implements the grid fixture that the option-tree tests share. RecordingTarget logs every
 * notification, runs the test's hook and then answers from a preset table. GridTest builds a
 * shown, active grid wired to that target and drives it with mouse and key events at points
 * computed from each row's geometry. A test usually adds rows, clears target.records, acts through
 * Click, DoubleClick or Key, and then checks the records and the grid's state.
 */
#include "GridFixture.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

int RecordingTarget::OnOptionTreeNotify(int, const PGNOTIFY& notify) {
    // The record is stored before the hook runs, so a hook that removes the item still leaves this
    // notification in the log.
    records.push_back({notify.code, notify.item});
    if (onNotify) {
        onNotify(notify);
    }
    const auto answer = answers.find(notify.code);
    // A code with no preset answer gets 0.
    return answer == answers.end() ? 0 : answer->second;
}

void PrintTo(const RecordingTarget::Record& record, std::ostream* out) {
    *out << "{" << record.code << ", "
         << (record.item ? record.item->GetLabel().toStdString() : std::string("none")) << "}";
}

int RecordingTarget::Count(int code) const {
    return int(std::count_if(records.begin(), records.end(),
                             [code](const Record& r) { return r.code == code; }));
}

std::vector<RecordingTarget::Record> RecordingTarget::Only(int code) const {
    std::vector<Record> result;
    std::copy_if(records.begin(), records.end(), std::back_inserter(result),
                 [code](const Record& r) { return r.code == code; });
    return result;
}

void GridTest::SetUp() {
    // The grid has a 400×300 client area and no options.
    MakeGrid(QSize(400, 300), 0);
}

void GridTest::MakeGrid(QSize size, quint32 options) {
    grid = std::make_unique<COptionTree>();
    // The grid is a top-level window at (50, 50) with control id 101.
    ASSERT_TRUE(grid->Create(nullptr, QRect(QPoint(50, 50), size), options, 101));
    grid->SetNotifyTarget(true, &target);
    grid->activateWindow();
    // Input reaches only an active window. Flush then lets the first paint and posted events run,
    // and clearing the records drops whatever they reported.
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    Flush();
    target.records.clear();
}

void GridTest::TearDown() {
    grid.reset();
    // Objects queued for deferred deletion during the test are deleted here, before the next test
    // builds its grid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

COptionTreeItemStatic* GridTest::AddStatic(const QString& label, COptionTreeItem* parent) {
    auto* item = new COptionTreeItemStatic;
    item->SetLabel(label);
    grid->AddItem(item, parent);
    return item;
}

void GridTest::Flush() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QPoint GridTest::LabelPoint(const COptionTreeItem& item) {
    // Subtracting the scroll position turns the content y into a window y, and adding half the row
    // height aims at the row's middle. For example, a 21-pixel row at 42 with scroll 21 gives 21 +
    // 10 = 31.
    const int y = item.GetLocation().y() - grid->GetScrollPosition() + item.GetHeight() / 2;
    return QPoint(item.GetLocation().x() + 30, y);
}

QPoint GridTest::ValuePoint(const COptionTreeItem& item) {
    const QRect value = item.GetValueRect();
    // Unlike LabelPoint, this takes the value rect as it is, with no scroll correction, and aims
    // 20 pixels in from its left edge.
    return QPoint(value.left() + 20, value.center().y());
}

QPoint GridTest::ExpandBoxPoint(const COptionTreeItem& item) {
    // The expand box is hit 8 pixels from the left and 9 below the row's top, in window
    // coordinates.
    return QPoint(8, item.GetLocation().y() - grid->GetScrollPosition() + 9);
}

void GridTest::Click(QPoint point) {
    QTest::mouseClick(ListWindow(), Qt::LeftButton, Qt::NoModifier, point);
}

void GridTest::DoubleClick(QPoint point) {
    // A double-click arrives after a press and release, as the window system sends it.
    QTest::mouseClick(ListWindow(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(ListWindow(), Qt::LeftButton, Qt::NoModifier, point);
}

void GridTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    // Keys go to the focused widget, so an open editor receives them. With no focus widget, the
    // list gets them.
    QTest::keyClick(focus ? focus : &grid->GetList(), key, modifiers);
}
