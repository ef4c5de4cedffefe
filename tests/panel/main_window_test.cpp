// The main window's start and end: where the settings come from and go to, and
// what the device is told when the window closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/main_window_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

constexpr PanelSettings kStored{{3, 4, 5, 5, 5}, 21, 33, 9};
constexpr PanelSettings kChanged{{1, 0, 2, 4, 5}, 25, 26, 2};

// Runs the test in another working folder and goes back at the end.
class WorkingFolder {
  public:
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    fs::path previous_;
};

using MainWindowStartAndEndTest = test::MainWindowTest;

// At the end the device is reset and closed, once each whatever they answer,
// and only then are the settings written.
TEST_F(MainWindowStartAndEndTest, ResetsAndClosesOnceEachBeforeTheSettingsAreSaved) {
    WriteSettings(kStored);
    Open();
    dlg_->ApplySettings(kChanged);
    device_.ClearCalls();
    device_.Always("Reset", -1);
    device_.Always("Close", -1);
    std::vector<PanelSettings> storedAtCall;
    device_.onCall = [&](const std::string&) {
        const auto bytes = test::ReadBytes(SettingsFile());
        storedAtCall.push_back(ParsePanelSettings(bytes));
    };
    CloseWindow();
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_Reset()", "SLT_Close()"}));
    EXPECT_EQ(storedAtCall, (std::vector<PanelSettings>{kStored, kStored}));
    EXPECT_EQ(ReadSettingsFile(SettingsFile().string()), kChanged);
    EXPECT_TRUE(backend_.MessageBoxes().empty());
}

TEST_F(MainWindowStartAndEndTest, AFailedSaveIsShownOnce) {
    WriteSettings(kStored);
    fs::permissions(SettingsFile(), fs::perms::owner_read);
    Open();
    dlg_->ApplySettings(kChanged);
    CloseWindow();
    ASSERT_EQ(backend_.MessageBoxes().size(), 1U);
    EXPECT_EQ(backend_.MessageBoxes()[0].text, "Failure : Save init data.");
    EXPECT_EQ(backend_.MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(backend_.MessageBoxes()[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(ReadSettingsFile(SettingsFile().string()), kStored);
}

// Without an absolute configuration home there is no settings folder: the
// settings come from "initdata.bin" in the working folder, and nothing is
// written at the end, nor shown.
TEST_F(MainWindowStartAndEndTest, WithoutASettingsFolderTheWorkingFolderIsReadButNeverWritten) {
    const UserDirs noFolder[] = {{"", ""}, {"relative/config", "relative/home"}};
    for (const UserDirs& dirs : noFolder) {
        SCOPED_TRACE("XDG_CONFIG_HOME '" + dirs.xdgConfigHome + "', HOME '" + dirs.home + "'");
        test::TempDir work;
        const WorkingFolder inWork(work.Path());
        const auto stored = EncodePanelSettings(kStored);
        test::WriteBytes(work.Path() / "initdata.bin", {stored.begin(), stored.end()});

        MainPanel noFolderDlg(device_, dirs);
        ui::HeadlessWindow& w = backend_.Open(noFolderDlg);
        EXPECT_EQ(noFolderDlg.Settings(), kStored);
        noFolderDlg.ApplySettings(kChanged);
        w.Close();
        backend_.Destroy(w);

        EXPECT_EQ(ReadSettingsFile((work.Path() / "initdata.bin").string()), kStored);
        EXPECT_EQ(std::distance(fs::directory_iterator(work.Path()), fs::directory_iterator()), 1)
            << "nothing else is created in the working folder";
        EXPECT_TRUE(backend_.MessageBoxes().empty());
    }
}

// With no file in the working folder either, the defaults are used.
TEST_F(MainWindowStartAndEndTest, WithoutASettingsFolderOrFileTheDefaultsAreUsed) {
    test::TempDir work;
    const WorkingFolder inWork(work.Path());
    MainPanel noFolderDlg(device_, UserDirs{"", ""});
    ui::HeadlessWindow& w = backend_.Open(noFolderDlg);
    EXPECT_EQ(noFolderDlg.Settings(), kDefaultPanelSettings);
    w.Close();
    backend_.Destroy(w);
    EXPECT_TRUE(fs::is_empty(work.Path()));
}

}  // namespace
}  // namespace qv
