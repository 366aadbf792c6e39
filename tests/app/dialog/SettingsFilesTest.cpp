/*
 * Tests the settings-file buttons on an opened VD000001. Export and Import use file names set on
 * RecordingPrompts. Save and Default ask a three-way question, and the answer picks the library
 * operation. Save BMP writes the shown frame. Gain is read and written through the library
 * directly so the tests see what a file did, and zkTestCallCount shows which operations ran.
 */
#include "MainWindowFixture.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/DeviceManager.h"
#include "devaccess/Property.h"

#include <zkDeviceManagerTest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using Tolvex::revavaz::Property;

class SettingsFilesTest : public MainWindowTest {
protected:
    // The window with VD000001 opened through Init.
    void OpenMono() {
        Start();
        ChooseDevice("VD000001");
        QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
        ASSERT_TRUE(dialog->GetGrid()->GetCurrentDevice()->isOpen());
    }
    // Finds Gain_dB below the open device's driver list, so it is valid only after OpenMono.
    Property Gain() const {
        Tolvex::revavaz::Device* device = dialog->GetGrid()->GetCurrentDevice();
        return Property(
            Tolvex::revavaz::ComponentLocator(device->driverHandle()).findComponent("Gain_dB"));
    }
    void Click(int id) { QTest::mouseClick(dialog->Control(id), Qt::LeftButton); }

    // A fresh temporary folder for each test, removed along with the fixture.
    QTemporaryDir folder;
};

} // namespace

TEST_F(SettingsFilesTest, ExportedSettingsComeBackWithImport) {
    OpenMono();
    const QString file = folder.filePath("mono.xml");
    Gain().writeS("6");
    // The save-file dialog answers with this name.
    prompts.saveFileName = file;
    Click(IDC_EXPORT);
    ASSERT_TRUE(QFile::exists(file));

    Gain().writeS("12");
    prompts.openFileName = file;
    Click(IDC_IMPORT);
    // Import brought back the exported 6 over the 12 written since.
    EXPECT_DOUBLE_EQ(std::stod(Gain().readS()), 6.0);
    EXPECT_EQ(prompts.boxes.size(), 0u) << prompts.texts.join("|").toStdString();
}

TEST_F(SettingsFilesTest, ABrokenFileIsReportedAndChangesNothing) {
    OpenMono();
    const QString file = folder.filePath("broken.xml");
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The element is never closed, so the file is not complete XML.
    broken.write("<zk-settings><property path=\"Base/Camera/Gain_dB\" value=\"9\"");
    broken.close();
    Gain().writeS("3");
    prompts.openFileName = file;
    Click(IDC_IMPORT);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(prompts.texts.last().startsWith("Import of '" + file + "' failed: "))
        << prompts.texts.last().toStdString();
    // A second line gives the file again, followed by the reason.
    EXPECT_TRUE(prompts.texts.last().contains("\n" + file + ": ")) << "and why";
    EXPECT_DOUBLE_EQ(std::stod(Gain().readS()), 3.0);

    // A folder that cannot hold the file: the export says so.
    prompts.saveFileName = folder.filePath("missing/folder/out.xml");
    Click(IDC_EXPORT);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_TRUE(prompts.texts.last().startsWith("Export to '"))
        << prompts.texts.last().toStdString();
}

TEST_F(SettingsFilesTest, CancelledFileDialogsCallNothing) {
    OpenMono();
    // Counts are taken before the clicks, because only their change matters.
    const uint64_t loads = zkTestCallCount(ZK_OP_loadSettings);
    const uint64_t saves = zkTestCallCount(ZK_OP_saveSettings);
    Click(IDC_IMPORT);
    Click(IDC_EXPORT);
    EXPECT_EQ(zkTestCallCount(ZK_OP_loadSettings), loads);
    EXPECT_EQ(zkTestCallCount(ZK_OP_saveSettings), saves);
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(SettingsFilesTest, DefaultAndSaveAskAndCallWhatTheAnswerNames) {
    OpenMono();
    const struct {
        int button;
        PromptAnswer answer;
        zkOperation called; // ZK_OP_COUNT: none
    } cases[] = {
        {IDC_SAVE, PromptAnswer::No, ZK_OP_saveSettings},
        {IDC_SAVE, PromptAnswer::Yes, ZK_OP_saveFamilyDefaultSettings},
        {IDC_SAVE, PromptAnswer::Cancel, ZK_OP_COUNT},
        {IDC_DEFAULT, PromptAnswer::No, ZK_OP_loadSettings},
        {IDC_DEFAULT, PromptAnswer::Yes, ZK_OP_loadFamilyDefaultSettings},
        {IDC_DEFAULT, PromptAnswer::Cancel, ZK_OP_COUNT},
    };
    // These are the four operations Save and Default can reach, and each case expects exactly its
    // own operation to run once.
    const zkOperation watched[] = {ZK_OP_saveSettings, ZK_OP_saveFamilyDefaultSettings,
                                   ZK_OP_loadSettings, ZK_OP_loadFamilyDefaultSettings};
    for (const auto& c : cases) {
        prompts.boxes.clear();
        prompts.texts.clear();
        // Every question in this case gets the case's answer.
        prompts.answer = [&](const QString&) { return c.answer; };
        uint64_t before[4];
        for (int i = 0; i < 4; ++i) {
            before[i] = zkTestCallCount(watched[i]);
        }
        Click(c.button);
        ASSERT_EQ(prompts.boxes.size(), 1u) << prompts.texts.join("|").toStdString();
        EXPECT_EQ(prompts.boxes[0].buttons, PromptButtons::YesNoCancel);
        // The Save question names the device, and the Default question names the settings for it.
        EXPECT_TRUE(prompts.texts[0].contains(c.button == IDC_SAVE ? "device(VD000001) only."
                                                                   : "settings for VD000001."))
            << prompts.texts[0].toStdString();
        for (int i = 0; i < 4; ++i) {
            // Worked example: for Save with Yes, saveFamilyDefaultSettings must rise by 1 and the
            // other three by 0. A Cancel case names ZK_OP_COUNT, which matches none of them, so
            // all four stay the same.
            EXPECT_EQ(zkTestCallCount(watched[i]) - before[i], watched[i] == c.called ? 1u : 0u)
                << c.button << " " << static_cast<int>(c.answer) << " op " << watched[i];
        }
    }
    // "No" on Save stored the setting under the serial; "No" on Default loaded it back.
    EXPECT_TRUE(QFile::exists(
        QDir(qEnvironmentVariable("ZKDM_SETTINGS_DIR")).filePath("device-VD000001.xml")));
}

TEST_F(SettingsFilesTest, SaveBmpWritesTheShownFrameOrSaysThereIsNone) {
    OpenMono();
    prompts.saveFileName = folder.filePath("frame.bmp");
    // No frame has been captured yet, so the only text is the refusal and no file appears.
    Click(IDC_SAVE_BMP);
    EXPECT_EQ(prompts.texts, QStringList({"There is no valid image to store at the moment"}));
    EXPECT_FALSE(QFile::exists(prompts.saveFileName));

    prompts.texts.clear();
    Click(IDC_SNAP);
    // The wait ends when the window holds a valid image from the snap.
    ASSERT_TRUE(Eventually([&] { return dialog->IsImageValid(); }));
    Click(IDC_SAVE_BMP);
    // The only text recorded is the title of the file dialog.
    EXPECT_EQ(prompts.texts, QStringList({"Save BMP"})) << "only the file dialog";
    const QImage saved(prompts.saveFileName);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(1280, 1024));
    // Worked example: 1280 by 1024 at one byte per pixel with a 256-colour palette gives 14 + 40 +
    // 1024 = 1078 bytes of headers and palette, plus 1,310,720 bytes of pixels. Rows of 1280 bytes
    // need no padding.
    EXPECT_EQ(QFileInfo(prompts.saveFileName).size(), 1280 * 1024 + 1078);

    // A name the program must not replace (a folder) is refused with the writer's message.
    prompts.texts.clear();
    // The temporary folder itself is given as the file name.
    prompts.saveFileName = folder.path();
    Click(IDC_SAVE_BMP);
    EXPECT_EQ(prompts.texts.last(), "SaveBmp: ERR_CREATE_FILE: " + folder.path());
}
