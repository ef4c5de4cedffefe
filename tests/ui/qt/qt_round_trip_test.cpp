// A configuration round trip on the real main window (the cfg button, then
// OK) leaves nothing of the dialog behind: its window, its widgets and
// everything they own are gone once it has closed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <vector>

#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "support/recording_device.h"
#include "support/temp_dir.h"
#include "ui/qt/qt_test_support.h"

namespace qv::ui::test {
namespace {

QtWindow* ModalWindow() {
    return dynamic_cast<QtWindow*>(QApplication::activeModalWidget());
}

// Opens the configuration dialog from `main`, hands it to `inside`, then
// presses its OK button.
void RoundTrip(QtWindow& main, const std::function<void(QtWindow&)>& inside) {
    QTimer::singleShot(0, [&inside, &main] {
        QtWindow* config = ModalWindow();
        ASSERT_NE(config, nullptr);
        ASSERT_NE(config, &main);
        config->repaint();
        inside(*config);
        static_cast<QAbstractButton*>(config->Widget(kResultOk))->click();
    });
    static_cast<QAbstractButton*>(main.Widget(res::kCfgButton))->click();
}

TEST(QtRoundTrip, TheConfigurationDialogAndAllItMadeAreGoneAfterOk) {
    QtBackend backend;
    qv::test::TempDir dir;
    qv::test::RecordingDevice device;
    MainPanel panel(device, UserDirs{dir.Path().string(), ""});
    QTimer::singleShot(0, [&panel] {
        auto& main = dynamic_cast<QtWindow&>(panel.Wnd());
        main.repaint();
        RoundTrip(main, [](QtWindow&) {});  // what a first trip sets up for good
        main.repaint();
        const qsizetype widgetsBefore = QApplication::allWidgets().size();
        const qsizetype windowsBefore = QApplication::topLevelWidgets().size();

        std::vector<QPointer<QObject>> made;
        RoundTrip(main, [&made](QtWindow& config) {
            made.emplace_back(&config);
            for (QObject* object : config.findChildren<QObject*>()) {
                made.emplace_back(object);
            }
        });
        main.repaint();
        EXPECT_GT(made.size(), 20U);
        for (const QPointer<QObject>& object : made) {
            EXPECT_TRUE(object.isNull()) << object->metaObject()->className();
        }
        EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
        EXPECT_EQ(ModalWindow(), &main);
        main.close();
    });
    backend.RunModal(panel, nullptr);
}

}  // namespace
}  // namespace qv::ui::test
