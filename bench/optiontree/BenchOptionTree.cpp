// Inserting rows into the property grid and repainting it, each measured against Qt's
// QTreeWidget doing the same in the same run; the ratios (grid / QTreeWidget, below 1 is
// faster) are printed at the end.

#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemStatic.h"

#include <QApplication>
#include <QTreeWidget>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

const QRect kGeometry(0, 0, 1000, 700);

QString Label(int i) {
    return QStringLiteral("Property %1").arg(i);
}

QString Value(int i) {
    return QStringLiteral("value %1").arg(i);
}

std::unique_ptr<COptionTree> MakeGrid() {
    auto grid = std::make_unique<COptionTree>();
    grid->Create(nullptr, kGeometry, PGO_INFOPANEL | PGO_SHADEMARGIN | PGO_SHADECATEGORIES, 101);
    QApplication::processEvents();
    return grid;
}

COptionTreeItem* AddCategory(COptionTree& grid) {
    auto* category = new COptionTreeItemStatic;
    category->SetLabel(QStringLiteral("Category"));
    grid.AddItem(category);
    category->Expand(true);
    return category;
}

void FillGrid(COptionTree& grid, COptionTreeItem* category, int rows) {
    for (int i = 0; i < rows; ++i) {
        auto* item = new COptionTreeItemStatic;
        item->SetLabel(Label(i));
        grid.AddItem(item, category);
        item->SetStaticText(Value(i));
    }
}

std::unique_ptr<QTreeWidget> MakeTreeWidget() {
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(2);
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

void FillTreeWidget(QTreeWidgetItem* category, int rows) {
    for (int i = 0; i < rows; ++i) {
        new QTreeWidgetItem(category, QStringList{Label(i), Value(i)});
    }
}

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

void GridRepaint(benchmark::State& state) {
    auto grid = MakeGrid();
    FillGrid(*grid, AddCategory(*grid), int(state.range(0)));
    QWidget* list = grid->GetList().viewport();
    list->repaint();
    for (auto _ : state) {
        list->repaint();
    }
}

void TreeWidgetRepaint(benchmark::State& state) {
    auto tree = MakeTreeWidget();
    FillTreeWidget(AddCategory(*tree), int(state.range(0)));
    QWidget* viewport = tree->viewport();
    viewport->repaint();
    for (auto _ : state) {
        viewport->repaint();
    }
}

BENCHMARK(GridInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeWidgetInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(GridRepaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeWidgetRepaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The grid's times over the baseline's.
void printRatios(const RatioReporter& reporter) {
    std::printf("\nratio grid / QTreeWidget (below 1: the grid is faster)\n");
    for (const char* what : {"Insert", "Repaint"}) {
        for (const char* rows : {"100", "1000", "10000"}) {
            const std::optional<double> ratio =
                reporter.ratio(std::string("Grid") + what + "/" + rows,
                               std::string("TreeWidget") + what + "/" + rows);
            if (ratio) {
                std::printf("  %-8s %6s rows: %.3f\n", what, rows, *ratio);
            }
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(RatioReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
