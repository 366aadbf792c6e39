// Settings storage through the C interface: files named by path, stored settings named by
// serial, family defaults, the start-up setting, and files that must change nothing.
#include "AcquisitionFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFile = 0x600;
constexpr int32_t kStored = 0x401;

// A settings file of tests/data/zkDeviceManager.
std::string dataFile(const char* name) {
    return std::string(ZKDM_TEST_DATA_DIR) + "/" + name;
}

// The calling thread's last settings message.
std::string lastSettingsError() {
    size_t size = 0;
    if (getLastSettingsError(nullptr, &size) != PH_INPUT_BUFFER_TOO_SMALL) {
        return "<no size>";
    }
    std::string text(size, '\0');
    if (getLastSettingsError(text.data(), &size) != ZK_OK) {
        return "<error>";
    }
    text.resize(size - 1);
    return text;
}

class SettingsTest : public AcquisitionTest {
protected:
    // The values a settings file should bring back, changed from the description's.
    const std::map<std::string, std::string> changed_ = {
        {"Base/Camera/Binning", "2x"},
        {"Base/Camera/Width", "100"},
        {"Base/Camera/Gain_dB", "3.25"},
        {"Base/ImageFormatControl/PixelFormat", "RGB888Planar"},
        {"Base/ImageFormatControl/Gamma", "Video"},
        {"Base/Label", "  spaced <&> label "},
        {"Base/Debug", "7"},
        {"IOSubSystem/Output", "1"},
    };

    void change() {
        for (const auto& [path, value] : changed_) {
            set(path, value);
        }
        ASSERT_EQ(writeString(driverAt("Base/ImageFormatControl/LUT"), "9 8 7 6", 0), ZK_OK);
        ASSERT_EQ(writeString(driverAt("Base/ImageFormatControl/Defects"), "42", 0), ZK_OK);
    }
    void expectChanged() const {
        for (const auto& [path, value] : changed_) {
            EXPECT_EQ(text(driverAt(path)), value) << path;
        }
        EXPECT_EQ(all(driverAt("Base/ImageFormatControl/LUT")), "9, 8, 7, 6");
        EXPECT_EQ(all(driverAt("Base/ImageFormatControl/Defects")), "42, 6, 7");
    }
    void restoreAll() const {
        ASSERT_EQ(restoreDefault(driverAt("Base")), ZK_OK);
        ASSERT_EQ(restoreDefault(driverAt("IOSubSystem")), ZK_OK);
        ASSERT_EQ(text(driverAt("Base/Camera/Width")), "64");
    }
    void reopen() {
        ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
        ASSERT_EQ(openDevice(device_, &driver_), ZK_OK);
    }
    std::vector<std::string> filesIn(const fs::path& directory) const {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(directory)) {
            names.push_back(f.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SettingsTest, RoundTripThroughAFile) {
    change();
    const fs::path file = settingsDir_ / "exported.xml";
    ASSERT_EQ(saveSettings(driver_, file.c_str(), kFile, 0), ZK_OK);
    restoreAll();
    ASSERT_EQ(loadSettings(driver_, file.c_str(), kFile, 0), ZK_OK);
    expectChanged();
    EXPECT_EQ(text(driverAt("Base/Camera/Temperature_C")), "40") << "read-only, not stored";
}

TEST_F(SettingsTest, RoundTripThroughTheStoredSettingAndAtOpen) {
    change();
    ASSERT_EQ(saveSettings(driver_, "ACQ0001", kStored, 1), ZK_OK);
    EXPECT_EQ(filesIn(settingsDir_), std::vector<std::string>{"device-ACQ0001.xml"});
    restoreAll();
    ASSERT_EQ(loadSettings(driver_, "ACQ0001", kStored, 1), ZK_OK);
    expectChanged();

    // "LoadSettings" decides whether the stored setting comes back when the device opens.
    reopen();
    expectChanged();
    ASSERT_EQ(writeString(at(device_, "LoadSettings"), "NoLoad", 0), ZK_OK);
    reopen();
    EXPECT_EQ(text(driverAt("Base/Camera/Width")), "64");
    EXPECT_EQ(loadSettings(driver_, "OTHER", kStored, 1), DEV_SETTING_NOT_FOUND);
}

TEST_F(SettingsTest, FamilyDefaultIsSharedAndFallsBackToTheDescription) {
    ASSERT_EQ(loadFamilyDefaultSettings(driver_, 1), ZK_OK) << "nothing stored yet";
    change();
    ASSERT_EQ(loadFamilyDefaultSettings(driver_, 1), ZK_OK);
    EXPECT_EQ(text(driverAt("Base/Camera/Width")), "64") << "the description's defaults";
    change();
    ASSERT_EQ(saveFamilyDefaultSettings(driver_, 1), ZK_OK);
    EXPECT_EQ(filesIn(settingsDir_),
              (std::vector<std::string>{"device-ACQ0001.xml", "family-AcqFamily.xml"}))
        << "also this device's start-up setting";
    restoreAll();
    ASSERT_EQ(loadFamilyDefaultSettings(driver_, 1), ZK_OK);
    expectChanged();
    EXPECT_EQ(saveFamilyDefaultSettings(driver_, 0), DEV_INVALID_PARAMETER);

    // Without a setting of its own, the device opens with its family's default.
    fs::remove(settingsDir_ / "device-ACQ0001.xml");
    reopen();
    expectChanged();
}

TEST_F(SettingsTest, BadFilesChangeNothing) {
    change();
    const fs::path good = settingsDir_ / "good.xml";
    ASSERT_EQ(saveSettings(driver_, good.c_str(), kFile, 0), ZK_OK);
    std::ifstream in(good);
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    restoreAll();
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string out = xml;
        out.replace(out.find(from), from.size(), to);
        return out;
    };
    auto load = [&](const std::string& content) {
        const fs::path file = settingsDir_ / "bad.xml";
        std::ofstream(file) << content;
        return loadSettings(driver_, file.c_str(), kFile, 0);
    };
    // Refused before anything is written.
    const struct {
        const char* why;
        std::string content;
    } malformed[] = {
        {"truncated", xml.substr(0, xml.size() / 2)},
        {"not XML", "binning=2\n"},
        {"another family", replace("family=\"AcqFamily\"", "family=\"Other\"")},
        {"a property the device does not have", replace("Base/Label", "Base/NoSuchThing")},
        {"a list instead of a property", replace("Base/Label", "Base/Camera")},
        {"a path that steps up", replace("Base/Label", "Base/Camera/../Label")},
        {"a value of the wrong type", replace(">3.25<", ">loud<")},
        {"a text outside the dictionary", replace(">Video<", ">Sepia<")},
        {"too few values of a fixed vector", replace("<Value>6</Value>", "")},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.why);
        const int32_t before = counter(driver_);
        EXPECT_EQ(load(c.content), PH_INVALID_FILE_CONTENT);
        EXPECT_EQ(counter(driver_), before) << "not a single value written";
    }
    // Well-formed, but refused by the device once written: every value goes back.
    const struct {
        const char* why;
        std::string content;
    } unfit[] = {
        {"a read-only property", replace("Base/Label", "Base/Camera/Temperature_C")},
        {"a value out of range", replace(">100<", ">100000<")},
    };
    for (const auto& c : unfit) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(load(c.content), PH_INVALID_FILE_CONTENT);
        EXPECT_EQ(text(driverAt("Base/Camera/Width")), "64");
        EXPECT_EQ(text(driverAt("Base/Camera/Binning")), "Off");
        EXPECT_EQ(text(driverAt("Base/Label")), "camera one");
        EXPECT_EQ(all(driverAt("Base/ImageFormatControl/Defects")), "5, 6, 7");
    }
    ASSERT_EQ(loadSettings(driver_, good.c_str(), kFile, 0), ZK_OK);
    expectChanged();
}

// A refused file says why: the file, the line, the property and what is wrong with it; a
// load that succeeds has nothing to say, and another thread's message is its own.
TEST_F(SettingsTest, RefusedFilesSayWhy) {
    change();
    const fs::path good = settingsDir_ / "good.xml";
    ASSERT_EQ(saveSettings(driver_, good.c_str(), kFile, 0), ZK_OK);
    EXPECT_EQ(lastSettingsError(), "");
    std::ifstream in(good);
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    restoreAll();
    const fs::path bad = settingsDir_ / "bad.xml";
    // The file with `from` replaced by `to`, and the line of the property `to` stands in.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string out = xml;
        const std::size_t at = out.find(from);
        out.replace(at, from.size(), to);
        const std::size_t property = std::min(out.rfind("<Property", at), at);
        const auto line =
            std::count(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(property), '\n') + 1;
        return std::make_pair(out, "line " + std::to_string(line) + ": ");
    };
    const struct {
        std::pair<std::string, std::string> file;
        std::string why;
    } cases[] = {
        {replace("Base/Label", "Base/NoSuchThing"),
         "Base/NoSuchThing: the device has no such property"},
        {replace(">3.25<", ">loud<"),
         "Base/Camera/Gain_dB: 'loud' is not a number (PH_INVALID_VALUE)"},
        {replace(">Video<", ">Sepia<"),
         "Base/ImageFormatControl/Gamma: 'Sepia' is none of Linear, Video (PH_INVALID_VALUE)"},
        {replace("<Value>6</Value>", ""),
         "Base/ImageFormatControl/LUT: 3 values where the property holds exactly 4 "
         "(PH_NO_MODIFY_SIZE_RIGHTS)"},
        {replace("Base/Camera/Gain_dB", "Base/Camera/Temperature_C"),
         "Base/Camera/Temperature_C: the property is read-only on this device "
         "(PH_NO_WRITE_RIGHTS); every setting keeps its value"},
        {replace(">100<", ">100000<"),
         "Base/Camera/Width: '100000' is above the maximum 128 (PH_VALUE_TOO_LARGE); every "
         "setting keeps its value"},
        {replace(">100<", ">101<"),
         "Base/Camera/Width: '101' is not a valid value: values go in steps of 2 from 8 "
         "(PH_INVALID_VALUE); every setting keeps its value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::ofstream(bad) << c.file.first;
        EXPECT_EQ(loadSettings(driver_, bad.c_str(), kFile, 0), PH_INVALID_FILE_CONTENT);
        EXPECT_EQ(lastSettingsError(), bad.string() + ": " + c.file.second + c.why);
    }
    std::ofstream(bad) << replace("family=\"AcqFamily\"", "family=\"Other\"").first;
    EXPECT_EQ(loadSettings(driver_, bad.c_str(), kFile, 0), PH_INVALID_FILE_CONTENT);
    EXPECT_EQ(lastSettingsError(), bad.string() +
                                       ": line 2: saved from a device of the family \"Other\", not "
                                       "\"AcqFamily\"");
    std::string elsewhere = "<not asked>";
    std::thread([&] { elsewhere = lastSettingsError(); }).join();
    EXPECT_EQ(elsewhere, "") << "each thread has its own message";
    EXPECT_EQ(loadSettings(driver_, (settingsDir_ / "none.xml").c_str(), kFile, 0),
              DEV_FILE_ACCESS_FAILED);
    EXPECT_EQ(lastSettingsError(), (settingsDir_ / "none.xml").string() +
                                       ": cannot be opened or read (DEV_FILE_ACCESS_FAILED)");
    ASSERT_EQ(loadSettings(driver_, good.c_str(), kFile, 0), ZK_OK);
    EXPECT_EQ(lastSettingsError(), "");
    char small[4];
    size_t size = sizeof small;
    EXPECT_EQ(getLastSettingsError(small, nullptr), PH_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(getLastSettingsError(small, &size), ZK_OK);
    EXPECT_STREQ(small, "");
}

TEST_F(SettingsTest, SerialsNeverNameAFileOutsideTheSettingsDirectory) {
    const fs::path outside = settingsDir_ / "outside";
    fs::create_directory(outside);
    const fs::path inside = outside / "stored";
    setenv("ZKDM_SETTINGS_DIR", inside.c_str(), 1);
    const std::string serials[] = {"../escaped", "../../escaped", "/tmp/escaped", "..",
                                   ".",          "a/b",           "%2e%2e"};
    for (const std::string& serial : serials) {
        SCOPED_TRACE(serial);
        ASSERT_EQ(saveSettings(driver_, serial.c_str(), kStored, 1), ZK_OK);
        ASSERT_EQ(loadSettings(driver_, serial.c_str(), kStored, 1), ZK_OK);
    }
    EXPECT_EQ(filesIn(outside), std::vector<std::string>{"stored"});
    EXPECT_EQ(filesIn(inside).size(), std::size(serials));
    EXPECT_FALSE(fs::exists("/tmp/escaped.xml"));
    EXPECT_EQ(saveSettings(driver_, "", kStored, 1), DEV_INVALID_PARAMETER);
    EXPECT_EQ(saveSettings(driver_, std::string(300, 'x').c_str(), kStored, 1),
              DEV_INVALID_PARAMETER);
}

// The file as lstat sees it: what it is, its mode, owner and names.
std::string statusOf(const fs::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        return "absent";
    }
    return "inode " + std::to_string(status.st_ino) + " mode " + std::to_string(status.st_mode) +
           " owner " + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) +
           " names " + std::to_string(status.st_nlink);
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A save writes a regular file of its own and nothing else: what is not one stays as it was,
// and the reason names it.
TEST_F(SettingsTest, SavesRefuseWhatIsNotARegularFileOfOneName) {
    const fs::path dir = settingsDir_ / "chosen";
    fs::create_directory(dir);
    std::ofstream(dir / "other.xml") << "other";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string why;
    } cases[] = {
        {"pipe.xml", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "a named pipe, not a regular file"},
        {"directory.xml", [](const fs::path& p) { fs::create_directory(p); },
         "a directory, not a regular file"},
        {"hard-link.xml", [&](const fs::path& p) { fs::create_hard_link(dir / "other.xml", p); },
         "a file of 2 names (hard links): replacing it would part it from the others, writing "
         "into it would change them all"},
        {"link-to-pipe.xml", [&](const fs::path& p) { fs::create_symlink("pipe.xml", p); },
         "a symbolic link to " + (dir / "pipe.xml").string() +
             ", a named pipe, not a regular file"},
        {"link-to-nothing.xml", [&](const fs::path& p) { fs::create_symlink("absent.xml", p); },
         "a symbolic link that leads to no file"},
    };
    for (const auto& c : cases) {
        c.make(dir / c.name);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        const std::vector<std::string> files = filesIn(dir);
        const std::string before = statusOf(file);
        EXPECT_EQ(saveSettings(driver_, file.c_str(), kFile, 0), DEV_FILE_TARGET_REFUSED);
        EXPECT_EQ(lastSettingsError(),
                  file.string() + ": " + c.why + "; nothing was written (DEV_FILE_TARGET_REFUSED)");
        EXPECT_EQ(statusOf(file), before);
        EXPECT_EQ(filesIn(dir), files) << "no file made, none left behind";
    }
    EXPECT_EQ(contentOf(dir / "other.xml"), "other");
}

// A regular file keeps its permission bits, owner and group; a symbolic link stays and the
// file it leads to gets the settings.
TEST_F(SettingsTest, SavesKeepTheModeAndOwnerOfTheFileAndLinksToIt) {
    const fs::path file = settingsDir_ / "private.xml";
    const fs::path link = settingsDir_ / "link.xml";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // Only root may give a file away; anyone else's files are their own already.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    }
    fs::create_symlink("private.xml", link);
    const std::string linkBefore = statusOf(link);
    const std::string fileBefore = statusOf(file);
    change();
    ASSERT_EQ(saveSettings(driver_, link.c_str(), kFile, 0), ZK_OK);
    EXPECT_EQ(statusOf(link), linkBefore);
    const std::string through = contentOf(file);
    EXPECT_NE(through.find("zkDeviceManagerSettings"), std::string::npos);
    ASSERT_EQ(saveSettings(driver_, file.c_str(), kFile, 0), ZK_OK);
    EXPECT_EQ(contentOf(file), through);
    // A new file in the place of the old: all but the inode as it was.
    const std::string fileAfter = statusOf(file);
    EXPECT_EQ(fileAfter.substr(fileAfter.find(" mode")),
              fileBefore.substr(fileBefore.find(" mode")));
    restoreAll();
    ASSERT_EQ(loadSettings(driver_, link.c_str(), kFile, 0), ZK_OK);
    expectChanged();
}

// Whatever a save writes, a load reads: a document larger than a load accepts (64 MiB) is not
// written at all, to a path or as a stored setting.
TEST_F(SettingsTest, SavesWriteNoDocumentTooLargeToLoad) {
    // Each '&' is written as "&amp;": 13 MiB of them (within the 16 MiB of text a device may
    // hold) make a document of more than 65 MiB.
    set("Base/Label", std::string(std::size_t{13} << 20, '&'));
    const fs::path file = settingsDir_ / "large.xml";
    EXPECT_EQ(saveSettings(driver_, file.c_str(), kFile, 0), PH_CANT_SERIALIZE_DATA);
    EXPECT_EQ(lastSettingsError(), file.string() + ": not written: the settings make a document "
                                                   "larger than the 64 MiB a load reads "
                                                   "(PH_CANT_SERIALIZE_DATA)");
    EXPECT_EQ(saveSettings(driver_, "ACQ0001", kStored, 1), PH_CANT_SERIALIZE_DATA);
    EXPECT_EQ(saveFamilyDefaultSettings(driver_, 1), PH_CANT_SERIALIZE_DATA);
    EXPECT_EQ(filesIn(settingsDir_), std::vector<std::string>{});
    // 12 MiB of them (60 MiB written) load back.
    const std::string large(std::size_t{12} << 20, '&');
    set("Base/Label", large);
    ASSERT_EQ(saveSettings(driver_, file.c_str(), kFile, 0), ZK_OK);
    set("Base/Label", "short");
    ASSERT_EQ(loadSettings(driver_, file.c_str(), kFile, 0), ZK_OK);
    EXPECT_TRUE(text(driverAt("Base/Label")) == large);
}

TEST_F(SettingsTest, FlagsAndScopesSayWhatTheNameIs) {
    const fs::path file = settingsDir_ / "x.xml";
    const struct {
        int32_t flags, scope;
    } refused[] = {{kFile, 1}, {kStored, 0}, {0x200, 0}, {0x401 | 0x200, 1}, {0, 0}};
    for (const auto& c : refused) {
        EXPECT_EQ(saveSettings(driver_, file.c_str(), c.flags, c.scope), DEV_INVALID_PARAMETER)
            << c.flags << " " << c.scope;
        EXPECT_EQ(loadSettings(driver_, file.c_str(), c.flags, c.scope), DEV_INVALID_PARAMETER);
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(loadSettings(driver_, file.c_str(), kFile, 0), DEV_FILE_ACCESS_FAILED);
    EXPECT_EQ(saveSettings(driver_, (settingsDir_ / "no/such/dir.xml").c_str(), kFile, 0),
              DEV_FILE_ACCESS_FAILED);
    EXPECT_EQ(saveSettings(ZK_ROOT_LIST, file.c_str(), kFile, 0), DEV_HANDLE_INVALID);
}

// The built-in cameras share a family but not every setting: a family default saved from one
// applies to the other, which leaves out what it does not have and says so; a value it
// refuses leaves it unchanged.
class BuiltinFamilyTest : public LibraryTest {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zkdm-stored-XXXXXX").string();
        settingsDir_ = ::mkdtemp(pattern.data());
        setenv("ZKDM_SETTINGS_DIR", settingsDir_.c_str(), 1);
        builtins_ = true;
        LibraryTest::SetUp();
        for (const char* serial : {"VD000001", "VD000002"}) {
            zkHandle device = ZK_INVALID_HANDLE;
            ASSERT_EQ(findDevice(&device, ZK_DEVICE_BY_SERIAL, serial, 0, '*'), ZK_OK);
            devices.push_back(device);
        }
    }
    void TearDown() override {
        LibraryTest::TearDown();
        unsetenv("ZKDM_SETTINGS_DIR");
        fs::remove_all(settingsDir_);
    }
    // Every property below `list`, as one text each: name, flags, values and limits.
    static void collectState(zkHandle list, std::map<zkHandle, std::string>& state) {
        zkHandle h = ZK_INVALID_HANDLE;
        for (zkResult r = getFirstChild(list, &h);
             r == ZK_OK && checkHandle(h, ZK_CHECK_EXISTENCE) == ZK_OK; r = getNextSibling(h, &h)) {
            int32_t type = 0;
            int32_t flags = 0;
            ASSERT_EQ(getType(h, &type), ZK_OK);
            ASSERT_EQ(getFlags(h, &flags), ZK_OK);
            if (type == ZK_CT_LIST) {
                collectState(h, state);
            } else if ((type & ZK_CT_PROPERTY) != 0) {
                state[h] = name(h) + " flags " + std::to_string(flags) + ": " + all(h) + " in " +
                           text(h, ZK_VAL_MIN) + ".." + text(h, ZK_VAL_MAX) + " step " +
                           text(h, ZK_VAL_STEP);
            }
        }
    }
    static std::map<zkHandle, std::string> stateOf(zkHandle driver) {
        std::map<zkHandle, std::string> state;
        collectState(driver, state);
        return state;
    }
    zkHandle open(std::size_t i) const {
        zkHandle driver = ZK_INVALID_HANDLE;
        EXPECT_EQ(openDevice(devices[i], &driver), ZK_OK);
        return driver;
    }
    static void set(zkHandle driver, const char* path, const char* value) {
        ASSERT_EQ(writeString(at(driver, path), value, 0), ZK_OK) << path;
    }

    fs::path settingsDir_;
    std::vector<zkHandle> devices;
};

TEST_F(BuiltinFamilyTest, AFamilyDefaultAppliesToEveryCameraOfTheFamily) {
    const zkHandle mono = open(0);
    set(mono, "Base/Camera/Width", "640");
    set(mono, "Base/Camera/ExposeTime_us", "30000");
    set(mono, "Base/Camera/Gamma", "Video");
    ASSERT_EQ(saveFamilyDefaultSettings(mono, 1), ZK_OK);

    // The colour camera has no setting of its own: it opens with the family default.
    const zkHandle colour = open(1);
    EXPECT_EQ(text(at(colour, "Base/Camera/Width")), "640");
    EXPECT_EQ(text(at(colour, "Base/Camera/ExposeTime_us")), "30000");
    const std::string family = (settingsDir_ / "family-zkVirtualCam.xml").string();
    std::string opened = lastSettingsError();
    EXPECT_EQ(opened.rfind(family + ": left out ", 0), 0u) << opened;
    EXPECT_NE(opened.find("Base/Camera/Gamma (line "), std::string::npos) << opened;

    set(colour, "Base/Camera/Width", "320");
    ASSERT_EQ(loadFamilyDefaultSettings(colour, 1), ZK_OK);
    EXPECT_EQ(text(at(colour, "Base/Camera/Width")), "640");
    EXPECT_EQ(lastSettingsError(), opened);

    // 4x binning is the monochrome camera's alone: the colour camera refuses the whole file.
    set(mono, "Base/Camera/BinningHorizontal", "4x");
    ASSERT_EQ(saveFamilyDefaultSettings(mono, 1), ZK_OK);
    set(colour, "Base/Camera/Width", "320");
    EXPECT_EQ(loadFamilyDefaultSettings(colour, 1), PH_INVALID_FILE_CONTENT);
    EXPECT_EQ(text(at(colour, "Base/Camera/Width")), "320");
    const std::string refused = lastSettingsError();
    EXPECT_EQ(refused.rfind(family + ": line ", 0), 0u) << refused;
    EXPECT_NE(refused.find(": Base/Camera/BinningHorizontal: '4x' is none of Off, 2x "
                           "(PH_INVALID_VALUE)"),
              std::string::npos)
        << refused;
}

// A settings file sets values: it never changes how many values a property of one value or
// of a fixed count holds. Properties whose count varies take
// as many as the file gives.
TEST_F(BuiltinFamilyTest, SettingsFilesKeepTheValueCountOfProperties) {
    const zkHandle mono = open(0);
    const zkHandle width = at(mono, "Base/Camera/Width");
    const struct {
        const char* file;
        const char* why;
    } refused[] = {
        {"settings-width-without-value.xml", "0 values"},
        {"settings-width-two-values.xml", "2 values"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        const std::string file = dataFile(c.file);
        EXPECT_EQ(loadSettings(mono, file.c_str(), kFile, 0), PH_INVALID_FILE_CONTENT);
        EXPECT_EQ(lastSettingsError(), file + ": line 3: Base/Camera/Width: " + c.why +
                                           " where the property holds exactly 1 "
                                           "(PH_NO_MODIFY_SIZE_RIGHTS)");
        EXPECT_EQ(all(width), "1280");
    }
    const std::string resized = dataFile("settings-defect-lists-resized.xml");
    ASSERT_EQ(loadSettings(mono, resized.c_str(), kFile, 0), ZK_OK);
    EXPECT_EQ(all(at(mono, "Base/ImageFormatControl/DefectivePixelsX")), "1, 2, 3, 4, 5");
    int32_t count = -1;
    EXPECT_EQ(getValueCount(at(mono, "Base/ImageFormatControl/DefectivePixelsY"), &count), ZK_OK);
    EXPECT_EQ(count, 0);
}

// A refused file leaves the camera exactly as it was, however the values it wrote on the way
// changed the write rights and limits of others: the frame rate, read-only while frames come
// as fast as possible, was written once the file's mode had made it writable.
TEST_F(BuiltinFamilyTest, ARefusedFileTakesBackWhatItsValuesSetOff) {
    const zkHandle mono = open(0);
    set(mono, "Base/Camera/FrameRateMode", "AsFastAsPossible");
    const zkHandle rate = at(mono, "Base/Camera/FrameRate_Hz");
    const zkHandle gain = at(mono, "Base/Camera/Gain_dB");
    const auto before = stateOf(mono);
    const int32_t rateCounter = counter(rate);
    const int32_t rateAttributes = attributeCounter(rate);
    const int32_t gainCounter = counter(gain);

    const std::string file = dataFile("settings-rate-unlocked-then-refused.xml");
    EXPECT_EQ(loadSettings(mono, file.c_str(), kFile, 0), PH_INVALID_FILE_CONTENT);
    EXPECT_NE(lastSettingsError().find("Base/Camera/Width: '99999' is above the maximum 1280"),
              std::string::npos)
        << lastSettingsError();
    EXPECT_EQ(text(rate), "25");
    EXPECT_EQ(stateOf(mono), before);
    // What changed and changed back says so; what the file never changed does not.
    EXPECT_GT(counter(rate), rateCounter);
    EXPECT_GT(attributeCounter(rate), rateAttributes);
    EXPECT_EQ(counter(gain), gainCounter);
}

} // namespace
