// Inserting rows into the property grid and repainting it, each measured against Qt's
// QTreeWidget doing the same in the same run, in CPU time; the ratios (grid / QTreeWidget,
// below 1 is faster) are printed at the end, with the growth of the grid's repaint from the
// smallest to the largest tree.

#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemStatic.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// Both controls fill this rectangle with their row area: the grid without its description
// panel, the tree without header and frame. Rows are 21 pixels high in both.
const QRect kGeometry(0, 0, 1000, 700);
// Used both by the tree's delegate and to round the grid's scroll position to a row boundary, so
// both controls show 21-pixel rows.
constexpr int kRowHeight = 21;
// printRatios builds benchmark names such as "GridInsert/1000" from these, so they must match the
// Arg values registered below; a size without a matching run prints no line.
const char* const kSizes[] = {"1000", "10000", "60000"};

QString Label(int i) {
    return QStringLiteral("Property %1").arg(i);
}

QString Value(int i) {
    return QStringLiteral("value %1").arg(i);
}

// Processing events after Create lets the new grid finish showing and laying out before any timed
// work begins; the caller owns the grid.
std::unique_ptr<COptionTree> MakeGrid() {
    auto grid = std::make_unique<COptionTree>();
    grid->Create(nullptr, kGeometry, PGO_SHADEMARGIN | PGO_SHADECATEGORIES, 101);
    QApplication::processEvents();
    return grid;
}

// The category is expanded before rows are added, as the tree's category is, so both controls
// insert into an open branch.
COptionTreeItem* AddCategory(COptionTree& grid) {
    auto* category = new COptionTreeItemStatic;
    category->SetLabel(QStringLiteral("Category"));
    grid.AddItem(category);
    category->Expand(true);
    return category;
}

// Gives the rows the same labels and values as FillTreeWidget, so both controls insert the same
// text.
void FillGrid(COptionTree& grid, COptionTreeItem* category, int rows) {
    for (int i = 0; i < rows; ++i) {
        auto* item = new COptionTreeItemStatic;
        item->SetLabel(Label(i));
        grid.AddItem(item, category);
        item->SetStaticText(Value(i));
    }
}

// Gives every row of the tree the grid's row height.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the style's width but fixes the height, so a tree row is as high as a grid row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

std::unique_ptr<QTreeWidget> MakeTreeWidget() {
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(2);
    tree->header()->hide();
    tree->setFrameShape(QFrame::NoFrame);
    // With uniform heights Qt takes one row's size hint for all rows, so the delegate's height
    // applies to every row without asking each one.
    tree->setUniformRowHeights(true);
    // The delegate's parent is the tree, so it is destroyed with the tree.
    tree->setItemDelegate(new RowHeightDelegate(tree.get()));
    tree->setColumnWidth(0, 200);
    tree->setGeometry(kGeometry);
    tree->show();
    QApplication::processEvents();
    return tree;
}

QTreeWidgetItem* AddCategory(QTreeWidget& tree) {
    auto* category = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Category")});
    category->setExpanded(true);
    return category;
}

// Each item's parent is the category, so tree.reset() in the benchmark frees all of them.
void FillTreeWidget(QTreeWidgetItem* category, int rows) {
    for (int i = 0; i < rows; ++i) {
        new QTreeWidgetItem(category, QStringList{Label(i), Value(i)});
    }
}

// Creating and destroying the grid happen while timing is paused, so only inserting the rows is
// measured; each iteration starts from an empty grid.
void GridInsert(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = MakeGrid();
        COptionTreeItem* category = AddCategory(*grid);
        state.ResumeTiming();
        FillGrid(*grid, category, rows);
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}

void TreeWidgetInsert(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTreeWidget();
        QTreeWidgetItem* category = AddCategory(*tree);
        state.ResumeTiming();
        FillTreeWidget(category, rows);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

// The repaints show the rows from the middle of the tree, where a paint that walked the rows
// before the window would pay for them.
void GridRepaint(benchmark::State& state) {
    auto grid = MakeGrid();
    FillGrid(*grid, AddCategory(*grid), int(state.range(0)));
    QApplication::processEvents();
    // Halving the extent and then dividing and multiplying by the row height rounds down to a row
    // boundary: for example, an extent of 1000 gives 500, 500 / 21 = 23, and 23 * 21 = 483.
    grid->Scroll(COptionTree::ScrollRequest::ThumbTrack,
                 grid->GetTotalExtent() / 2 / kRowHeight * kRowHeight);
    QWidget* list = grid->GetList().viewport();
    // One untimed repaint before the loop keeps the first paint's one-off work out of the
    // measurement.
    list->repaint();
    const auto& rows = grid->GetLayout().GetRows();
    // The rows are counted from the first row ending below the scroll position until a row's top
    // passes the viewport's height; rows_shown lets the reader check that both controls paint
    // about as many rows.
    const std::size_t first = grid->GetLayout().FirstEndingBelow(grid->GetScrollPosition());
    std::size_t shown = 0;
    while (first + shown < rows.size() &&
           rows[first + shown].top - grid->GetScrollPosition() < list->height()) {
        ++shown;
    }
    state.counters["rows_shown"] = double(shown);
    state.counters["viewport_h"] = list->height();
    for (auto _ : state) {
        list->repaint();
    }
}

void TreeWidgetRepaint(benchmark::State& state) {
    auto tree = MakeTreeWidget();
    FillTreeWidget(AddCategory(*tree), int(state.range(0)));
    QApplication::processEvents();
    // Scrolls to half the scroll bar's range, so the tree also shows rows from the middle.
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
    QWidget* viewport = tree->viewport();
    viewport->repaint();
    std::size_t shown = 0;
    // The count starts at the row under the viewport's top-left pixel and walks down until a row's
    // top lies below the viewport.
    for (QModelIndex index = tree->indexAt(QPoint(1, 1));
         index.isValid() && tree->visualRect(index).top() < viewport->height();
         index = tree->indexBelow(index)) {
        ++shown;
    }
    state.counters["rows_shown"] = double(shown);
    state.counters["viewport_h"] = viewport->height();
    for (auto _ : state) {
        viewport->repaint();
    }
}

BENCHMARK(GridInsert)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeWidgetInsert)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(GridRepaint)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeWidgetRepaint)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

void printRatios(const RatioReporter& reporter) {
    std::printf("\nratio grid / QTreeWidget, CPU time (below 1: the grid is faster)\n");
    for (const char* what : {"Insert", "Repaint"}) {
        for (const char* rows : kSizes) {
            const std::optional<double> ratio =
                reporter.ratio(std::string("Grid") + what + "/" + rows,
                               std::string("TreeWidget") + what + "/" + rows);
            if (ratio) {
                std::printf("  %-8s %6s rows: %.3f\n", what, rows, *ratio);
            }
        }
    }
    // The repaint times at the largest and smallest sizes; a ratio near 1 means the cost of a
    // repaint does not depend on how many rows the grid holds.
    const std::optional<double> growth = reporter.ratio("GridRepaint/60000", "GridRepaint/1000");
    if (growth) {
        std::printf("grid repaint, 60000 rows / 1000 rows: %.3f (flat: about 1)\n", *growth);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Offscreen is set only when no platform is given, so a user can still choose a visible one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The QApplication must exist before any benchmark creates a widget, and it must outlive every
    // run.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Ratios use CPU time, so waiting on the window system does not count.
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
