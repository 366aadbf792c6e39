// Settings files and stored settings through the window: names and serials that hold "..",
// "/", very long text or bytes that are no UTF-8 never make the program write outside the
// chosen file or the settings folder, and an import the library refuses changes nothing.
#include "MainWindowFixture.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentIterator.h"
#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/Property.h"

#include <zkDeviceManagerTest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using Tolvex::revavaz::ComponentIterator;
using Tolvex::revavaz::ComponentLocator;
using Tolvex::revavaz::Property;

// Every file below root with its content.
std::map<QString, QByteArray> FilesBelow(const QString& root) {
    std::map<QString, QByteArray> files;
    // Hidden and system files are included and subfolders are walked, so a name like .hidden or
    // one that climbs with .. still leaves a visible trace.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be read is recorded with empty content rather than left out, so that
        // it still counts as existing.
        files[file.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}

// The files that came, went or changed between two looks.
QStringList Changed(const std::map<QString, QByteArray>& before,
                    const std::map<QString, QByteArray>& after) {
    QStringList changed;
    // The first pass finds paths that are new or whose content differs.
    for (const auto& [path, content] : after) {
        const auto old = before.find(path);
        if (old == before.end() || old->second != content) {
            changed.append(path);
        }
    }
    // The second pass finds paths that disappeared.
    for (const auto& [path, content] : before) {
        if (after.find(path) == after.end()) {
            changed.append(path);
        }
    }
    return changed;
}

// Every value of every property below list, one "path=values" line each.
void Snapshot(zkHandle list, const std::string& path, std::vector<std::string>& lines) {
    // Walks the children of list and recurses into sub-lists, so lines come out with full paths
    // such as driver/Base/Camera/Gain_dB.
    for (ComponentIterator entry = ComponentIterator(list).firstChild(); entry.isValid(); ++entry) {
        const std::string name = path + '/' + entry.name();
        if (entry.type() == ZK_CT_LIST) {
            Snapshot(entry.handle(), name, lines);
        } else if ((entry.type() & ZK_CT_PROPERTY) != 0) {
            const Property property(entry.handle());
            std::string values = name + '=';
            // Every value index is read, so a change to a single entry of a multi-value property
            // shows up.
            for (int i = 0; i < property.valCount(); ++i) {
                values += property.readS(i) + ' ';
            }
            lines.push_back(values);
        }
    }
}

// A device of its own family with one writable setting, named by serial.
std::string HostileDevice(const std::string& serial, const std::string& family) {
    // The serial and family go into the description as given, so the test library receives the
    // hostile text itself.
    return "<device serial=\"" + serial + "\" product=\"HostileCam\" family=\"" + family +
           "\"><driver><list name=\"Base\"><int name=\"Gain\" value=\"1\" min=\"0\" max=\"10\" "
           "flags=\"writable\"/></list></driver></device>";
}

class SettingsSafetyTest : public MainWindowTest {
protected:
    // SetUp does not start the window. Each test calls Start after the settings folder is in
    // place.
    void SetUp() override {
        // Stored settings go into a folder of this test, beside the folder files are chosen in.
        m_settingsBefore = qEnvironmentVariable("ZKDM_SETTINGS_DIR");
        ASSERT_TRUE(QDir(sandbox.path()).mkpath("settings"));
        ASSERT_TRUE(QDir(sandbox.path()).mkpath("chosen"));
        setenv("ZKDM_SETTINGS_DIR", Settings().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        // The window is closed and the test library reset before the variable is restored.
        MainWindowTest::TearDown();
        setenv("ZKDM_SETTINGS_DIR", m_settingsBefore.toLocal8Bit().constData(), 1);
    }
    QString Settings() const { return sandbox.filePath("settings"); }
    void Click(int id) { QTest::mouseClick(dialog->Control(id), Qt::LeftButton); }
    // Init clicked again closes the device, which the loop over serials does before opening the
    // next one.
    void Open(const QString& serial) {
        ChooseDevice(serial);
        Click(IDC_INIT);
        ASSERT_TRUE(dialog->GetGrid()->GetCurrentDevice()->isOpen()) << serial.toStdString();
    }
    Property Setting(const char* name) const {
        return Property(ComponentLocator(dialog->GetGrid()->GetCurrentDevice()->driverHandle())
                            .findComponent(name));
    }
    // Every property of the shown device, its own list and every list below its driver.
    std::vector<std::string> DeviceSnapshot() const {
        // This needs a current device. The two trees get the prefixes device and driver, so equal
        // paths in each stay apart.
        Tolvex::revavaz::Device& device = *dialog->GetGrid()->GetCurrentDevice();
        std::vector<std::string> lines;
        Snapshot(device.deviceHandle(), "device", lines);
        Snapshot(device.driverHandle(), "driver", lines);
        return lines;
    }

    QTemporaryDir sandbox;

private:
    QString m_settingsBefore;
};

} // namespace

TEST_F(SettingsSafetyTest, ExportAndImportTouchOnlyTheChosenFile) {
    Start();
    Open("VD000001");
    // Ends in a slash so each name is appended directly, including ../beside.xml.
    const QString chosen = sandbox.filePath("chosen/");
    const struct {
        QString name;
        bool writable; // the file system can hold the file
    } names[] = {
        {"plain.xml", true},
        {"../beside.xml", true}, // the folder above the one the dialog was in
        {QString::fromLocal8Bit("\xff\xfe-no-utf8.xml"), true},
        {"quote\" and <angle> & space.xml", true},
        {QString(300, 'n') + ".xml", false}, // longer than a file name may be
        {"missing/../through-missing.xml", false},
    };
    for (const auto& [name, writable] : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = chosen + name;
        // A fresh look is taken before each export, so only this name's effect is compared.
        const auto before = FilesBelow(sandbox.path());
        prompts.boxes.clear();
        prompts.texts.clear();
        prompts.saveFileName = path;
        // The export stores 6. 12 is written before the import, so the import has something to
        // undo.
        Setting("Gain_dB").writeS("6");
        Click(IDC_EXPORT);
        const QStringList changed = Changed(before, FilesBelow(sandbox.path()));
        // A name the file system cannot hold must give one box naming the path and leave every
        // file below the sandbox as it was.
        if (!writable) {
            ASSERT_EQ(prompts.boxes.size(), 1u);
            EXPECT_TRUE(prompts.boxes[0].text.startsWith("Export to '" + path + "' failed: "))
                << prompts.boxes[0].text.toStdString();
            EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
            continue;
        }
        ASSERT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();
        // Worked example: for ../beside.xml the path sandbox/chosen/../beside.xml cleans to
        // sandbox/beside.xml, and that must be the one file that appeared.
        EXPECT_EQ(changed, QStringList({QDir::cleanPath(path)}));

        Setting("Gain_dB").writeS("12");
        prompts.openFileName = path;
        Click(IDC_IMPORT);
        EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();
        EXPECT_DOUBLE_EQ(std::stod(Setting("Gain_dB").readS()), 6.0);
        // Compared with the same earlier look, the import must add nothing to what the export
        // changed.
        EXPECT_TRUE(Changed(before, FilesBelow(sandbox.path())) == changed);
    }
}

// Serials name stored settings; whatever a serial holds, its setting is one file in the
// settings folder, or none and a warning.
TEST_F(SettingsSafetyTest, StoredSettingsOfAnySerialStayInTheSettingsFolder) {
    Start();
    const struct {
        std::string serial;
        bool storable; // the names of its files (serial, family) fit the file system
    } devices[] = {
        {"../../escape", true},
        {"a/b", true},
        {"..", true},
        {".hidden", true},
        {"back\\slash", true},
        {"bad\xff\xfe"
         "bytes",
         true},
        {"a%2Fb", true},
        {std::string(128, '/'), false},
    };
    // All the hostile devices are added first, each with a family that starts with ../fam/ and
    // ends in its serial. One tick then lists them all.
    for (const auto& device : devices) {
        zkHandle added = ZK_INVALID_HANDLE;
        ASSERT_EQ(zkTestAddDevice(HostileDevice(device.serial, "../fam/" + device.serial).c_str(),
                                  &added),
                  ZK_OK)
            << device.serial;
    }
    dialog->OnRefreshTick();
    for (const auto& [serial, storable] : devices) {
        SCOPED_TRACE(serial);
        Open(QString::fromStdString(serial));
        // Confirms that ChooseDevice picked exactly this serial and not a similar one, so the
        // files below belong to it.
        ASSERT_EQ(dialog->GetGrid()->GetCurrentDevice()->serial.readS(), serial)
            << "the device chosen is the one opened";
        // No stores under the serial and Yes under the family, as the file name prefixes checked
        // below show.
        for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
            prompts.boxes.clear();
            prompts.texts.clear();
            // The answer is captured by value because prompts.answer outlives this iteration's
            // loop variable.
            prompts.answer = [answer](const QString&) { return answer; };
            Setting("Gain").writeS("4");
            // The look is taken after the write, so only the Save click is compared.
            const auto before = FilesBelow(sandbox.path());
            Click(IDC_SAVE);
            const QStringList changed = Changed(before, FilesBelow(sandbox.path()));
            if (!storable) {
                // The failure box must begin with "Saving the", and no file may appear.
                ASSERT_EQ(prompts.boxes.size(), 2u) << "the question and the failure";
                EXPECT_TRUE(prompts.boxes[1].text.startsWith("Saving the "))
                    << prompts.boxes[1].text.toStdString();
                EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
                continue;
            }
            ASSERT_EQ(prompts.boxes.size(), 1u) << prompts.texts.join("|").toStdString();
            // Exactly one file appears or changes, and it lies directly in the settings folder,
            // not below it or beside it.
            ASSERT_EQ(changed.size(), 1) << changed.join(", ").toStdString();
            const QFileInfo stored(changed[0]);
            EXPECT_EQ(stored.absolutePath(), Settings());
            EXPECT_TRUE(
                stored.fileName().startsWith(answer == PromptAnswer::No ? "device-" : "family-"))
                << stored.fileName().toStdString();

            // What was stored comes back with Default and the same answer.
            Setting("Gain").writeS("8");
            Click(IDC_DEFAULT);
            // Two boxes by now: the Save question and the Default question, both answered the
            // same.
            EXPECT_EQ(prompts.boxes.size(), 2u) << prompts.texts.join("|").toStdString();
            // Default with the same answer loads the 4 stored before 8 was written.
            EXPECT_EQ(Setting("Gain").readS(), "4");
        }
        // The answer is cleared and Init closes this device before the next serial is opened.
        prompts.answer = nullptr;
        Click(IDC_INIT);
    }
}

// A settings file the library refuses leaves every property of the device as it was, in
// every list, and the warning says what the library answered.
TEST_F(SettingsSafetyTest, ARefusedImportChangesNoPropertyAndSaysWhy) {
    Start();
    Open("VD000002");
    // Several properties of different kinds get known values, so a refused import that touched any
    // of them would show up in the snapshot.
    Setting("Gain_dB").writeS("7");
    Setting("ExposeTime_us").writeS("12340");
    Setting("Width").writeS("640");
    Setting("TestImageMode").writeS("MovingColourBars");
    Setting("DigitalOutputs").writeS("1", 0);
    const std::vector<std::string> before = DeviceSnapshot();

    // The header names zkVirtualCam, which the "another family" case replaces.
    const QString header =
        R"(<?xml version="1.0"?><zkDeviceManagerSettings version="1" family="zkVirtualCam">)";
    const QString footer = "</zkDeviceManagerSettings>";
    // Builds one Property element, with arg filling %1 with the path and %2 with the value.
    const auto setting = [](const QString& path, const QString& value) {
        return QStringLiteral(R"(<Property path="%1"><Value>%2</Value></Property>)")
            .arg(path, value);
    };
    const struct {
        const char* what;
        QByteArray content; // empty: no file of that name
    } files[] = {
        {"cut short", (header + setting("Base/Camera/Gain_dB", "2")).toUtf8()},
        {"another family", (QString(header).replace("zkVirtualCam", "OtherCam") +
                            setting("Base/Camera/Gain_dB", "2") + footer)
                               .toUtf8()},
        {"a good value, then one out of range", (header + setting("Base/Camera/Gain_dB", "2") +
                                                 setting("Base/Camera/Width", "99999") + footer)
                                                    .toUtf8()},
        {"a value of the wrong kind", (header + setting("Base/Camera/Gain_dB", "2") +
                                       setting("Base/Camera/ExposeTime_us", "bright") + footer)
                                          .toUtf8()},
        {"a read-only property", (header + setting("Base/Camera/Gain_dB", "2") +
                                  setting("Base/Camera/SensorWidth", "64") + footer)
                                     .toUtf8()},
        {"a path that leaves its list", (header + setting("Base/Camera/Gain_dB", "2") +
                                         setting("Base/../System/RequestCount", "2") + footer)
                                            .toUtf8()},
        {"an unknown property", (header + setting("Base/Camera/Gain_dB", "2") +
                                 setting("Base/Camera/Nothing", "1") + footer)
                                    .toUtf8()},
        {"bytes that are no text", QByteArray("\x00\xff\xfe<\x01", 5)},
        {"nothing at all", QByteArray("")},
        {"a file that is not there", QByteArray()},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        const QString path = sandbox.filePath(QString("chosen/%1.xml").arg(what));
        // QByteArray() is null and means no file. QByteArray("") is empty but not null, so an
        // empty file is written.
        if (!content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        prompts.boxes.clear();
        prompts.texts.clear();
        prompts.openFileName = path;
        Click(IDC_IMPORT);
        ASSERT_EQ(prompts.boxes.size(), 1u);
        const QString& warning = prompts.boxes[0].text;
        EXPECT_TRUE(warning.startsWith("Import of '" + path + "' failed: "))
            << warning.toStdString();
        EXPECT_TRUE(warning.contains("PH_INVALID_FILE_CONTENT") ||
                    warning.contains("DEV_FILE_ACCESS_FAILED"))
            << warning.toStdString();
        // Most files hold a valid Gain_dB of 2 before their bad part, so an import that applied
        // settings one by one would show Gain_dB changed from 7.
        const std::vector<std::string> after = DeviceSnapshot();
        // The four-iterator mismatch also catches snapshots of different lengths. Reaching both
        // ends means the snapshots are equal, and otherwise the first differing lines are printed.
        const auto differs =
            std::mismatch(before.begin(), before.end(), after.begin(), after.end());
        EXPECT_TRUE(differs.first == before.end() && differs.second == after.end())
            << (differs.first != before.end() ? *differs.first : std::string("-")) << " became "
            << (differs.second != after.end() ? *differs.second : std::string("-"));
    }
    // A folder chosen as the file.
    prompts.boxes.clear();
    prompts.openFileName = sandbox.filePath("chosen");
    Click(IDC_IMPORT);
    EXPECT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(DeviceSnapshot(), before);
}
