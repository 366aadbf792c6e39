// The property model on big virtual devices, in CPU time:
// - showing a device of 10,000 components in the full-tree view with every list expanded,
//   against QTreeWidget inserting as many rows in the same run, both until painted;
// - a refresh tick with nothing changed, at 1,000, 10,000 and 60,000 components (it should not
//   grow with the device);
// - a refresh tick after one property changed, with the rows it touched.
// The ratios are printed at the end.

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropData.h"
#include "propmodel/CPropTreeNode.h"

#include "devaccess/Property.h"
#include "prompt/PromptService.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

const QRect kGeometry(0, 0, 1000, 700);
constexpr int kGroupSize = 100;
const int kSizes[] = {1000, 10000, 60000};

std::string Serial(int components) {
    return "BENCH" + std::to_string(components);
}

// A device whose "Base" list holds components / 100 lists of 100 properties: spinners (int
// and double), drop-down lists, text fields and read-only numbers in turn.
void WriteDevice(const std::string& path, int components) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\"?>\n<device serial=\"" << Serial(components)
        << "\" product=\"BenchCam\">\n<driver>\n<list name=\"Base\">\n";
    for (int group = 0; group < components / kGroupSize; ++group) {
        out << "<list name=\"Group" << group << "\" content=\"group " << group << "\">\n";
        for (int i = 0; i < kGroupSize; ++i) {
            switch (i % 5) {
            case 0:
                out << "<int name=\"I" << i << "\" value=\"5\" min=\"0\" max=\"1000\" "
                    << "flags=\"writable\"/>\n";
                break;
            case 1:
                out << "<double name=\"D" << i << "\" value=\"1.5\" min=\"0\" max=\"100\" "
                    << "format=\"%.2f\" flags=\"writable\"/>\n";
                break;
            case 2:
                out << "<int name=\"E" << i << "\" value=\"1\" flags=\"writable\">"
                    << "<choice text=\"Off\" value=\"0\"/><choice text=\"On\" "
                       "value=\"1\"/></int>\n";
                break;
            case 3:
                out << "<string name=\"S" << i << "\" value=\"text\" flags=\"writable\"/>\n";
                break;
            default:
                out << "<int name=\"R" << i << "\" value=\"7\"/>\n";
                break;
            }
        }
        out << "</list>\n";
    }
    out << "</list>\n</driver>\n</device>\n";
}

// The benchmark devices, with the built-in cameras and stored settings left out.
void UseBenchDevices() {
    static QTemporaryDir devices;
    static QTemporaryDir settings;
    for (int size : kSizes) {
        WriteDevice(devices.filePath(QString::fromStdString(Serial(size) + ".xml")).toStdString(),
                    size);
    }
    setenv("ZKDM_DEVICE_DIR", devices.path().toLocal8Bit().constData(), 1);
    setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
}

class NoPrompts : public PromptService {
public:
    PromptAnswer ShowMessage(const QString&, PromptIcon, PromptButtons) override {
        return PromptAnswer::Ok;
    }
    QString GetOpenFileName(const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// Expands the rows of lists that pass `wanted` (all when none), as a user would, and lets
// repopulate fill them, until every such list shows its rows.
void ExpandLists(COptionTree& grid, const std::function<void()>& repopulate,
                 const std::function<bool(const COptionTreeItem&)>& wanted = {}) {
    for (bool expanded = true; expanded;) {
        expanded = false;
        grid.ForEachItem(grid.GetRootItem(), [&](COptionTree&, COptionTreeItem& item) {
            CPropData* data = CPropData::FromItem(&item);
            if (data != nullptr && item.GetFirstChild() != nullptr && !item.IsExpanded() &&
                (!wanted || wanted(item))) {
                data->OnExpanding();
                item.Expand(true);
                expanded = true;
            }
            return true;
        });
        repopulate();
    }
}

// A shown grid with a device opened and selected.
struct OpenGrid {
    OpenGrid(bool fullTree, const std::string& serial)
        : grid(false, fullTree, prompts), serial(serial) {
        grid.Create(nullptr, kGeometry, PGO_SHADEMARGIN | PGO_SHADECATEGORIES, 101);
        grid.OpenDevice(serial, 0x8000, &receiver);
        grid.SelectDevice(serial);
        QApplication::processEvents();
    }

    void ExpandAll(const std::function<bool(const COptionTreeItem&)>& wanted = {}) {
        ExpandLists(
            grid,
            [this] {
                grid.ResetChangedCounters();
                grid.Refresh();
            },
            wanted);
    }

    NoPrompts prompts;
    QObject receiver;
    COptionTreeDeviceManager grid;
    std::string serial;
};

int CountRows(COptionTree& grid) {
    int rows = 0;
    grid.ForEachItem(grid.GetRootItem(), [&](COptionTree&, COptionTreeItem&) {
        ++rows;
        return true;
    });
    return rows;
}

int g_populatedRows = 0;

void PopulateFullTree(benchmark::State& state) {
    Tolvex::revavaz::DeviceManager manager;
    manager.getDeviceBySerial(Serial(10000))->open();
    COptionTree grid;
    grid.Create(nullptr, kGeometry, PGO_SHADEMARGIN | PGO_SHADECATEGORIES, 101);
    // The branch of the full-tree view, populated as showing a device does.
    CPropTreeNode node(ZK_ROOT_LIST, nullptr, "Full Tree", grid, false);
    node.Populate(false, false);
    ExpandLists(grid, [&] { node.Populate(true, false); });
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // The program's event loop runs between showing a device and leaving it again.
        QApplication::processEvents();
        node.ClearItems();
        state.ResumeTiming();
        node.Populate(false, false);
        grid.GetList().viewport()->repaint();
    }
    g_populatedRows = CountRows(grid);
    state.counters["rows"] = g_populatedRows;
}

void QTreeWidgetInsert(benchmark::State& state) {
    const int rows = g_populatedRows > 0 ? g_populatedRows : 10000;
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.setHeaderHidden(true);
    tree.setGeometry(kGeometry);
    tree.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
        QTreeWidgetItem* parent = nullptr;
        for (int i = 0; i < rows; ++i) {
            if (i % (kGroupSize + 1) == 0) {
                parent = new QTreeWidgetItem(
                    &tree, {QStringLiteral("Group %1").arg(i), QStringLiteral("group")});
                parent->setExpanded(true);
            } else {
                new QTreeWidgetItem(
                    parent, {QStringLiteral("Property %1").arg(i), QStringLiteral("%1").arg(i)});
            }
        }
        tree.viewport()->repaint();
    }
    state.counters["rows"] = rows;
}

void RefreshUnchanged(benchmark::State& state) {
    OpenGrid open(false, Serial(static_cast<int>(state.range(0))));
    open.ExpandAll();
    open.grid.Refresh();
    for (auto _ : state) {
        open.grid.Refresh();
    }
}

// Base and the first group expanded, the other groups collapsed; one property of the first
// group changes before every tick.
void RefreshAfterOneChange(benchmark::State& state) {
    OpenGrid open(false, Serial(static_cast<int>(state.range(0))));
    open.ExpandAll([](const COptionTreeItem& item) {
        return item.GetLabel().startsWith("Image Settings") || item.GetLabel() == "Group0";
    });
    COptionTreeItem* group = nullptr;
    open.grid.ForEachItem(open.grid.GetRootItem(), [&](COptionTree&, COptionTreeItem& item) {
        if (item.GetLabel() == "Group0") {
            group = &item;
        }
        return group == nullptr;
    });
    const Tolvex::revavaz::Property changed(CPropData::FromItem(group->GetFirstChild())->Handle());
    const CDeviceEntry* entry = open.grid.GetEntry(open.grid.GetCurrentDevice());
    const auto refreshed = [&] {
        std::size_t count = 0;
        for (const auto& node : entry->categoryNodes) {
            count += node->RefreshCount();
        }
        return count + entry->deviceNode->RefreshCount();
    };
    const std::size_t before = refreshed();
    int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changed.writeS(std::to_string(++value % 1000));
        state.ResumeTiming();
        open.grid.Refresh();
    }
    state.counters["rows_touched"] =
        static_cast<double>(refreshed() - before) / static_cast<double>(state.iterations());
    state.counters["rows_shown"] = CountRows(open.grid);
}

} // namespace

BENCHMARK(PopulateFullTree)->Unit(benchmark::kMillisecond);
BENCHMARK(QTreeWidgetInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshUnchanged)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefreshAfterOneChange)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    UseBenchDevices();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nShowing %d rows, full tree, all lists expanded, until painted:\n",
                g_populatedRows);
    if (const auto ratio = reporter.ratio("PopulateFullTree", "QTreeWidgetInsert")) {
        std::printf("  grid / QTreeWidget: %.2f (goal <= 2)\n", *ratio);
    }
    if (const auto small = reporter.time("RefreshUnchanged/1000")) {
        std::printf("Refresh tick, nothing changed: %.2f us at 1,000 components\n", *small);
        if (const auto ratio = reporter.ratio("RefreshUnchanged/60000", "RefreshUnchanged/1000")) {
            std::printf("  60,000 / 1,000: %.2f (goal about 1)\n", *ratio);
        }
    }
    return 0;
}
