// The toolkit's floor for the window benchmark: an empty Qt dialog.
#include <QApplication>
#include <QDialog>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Empty Dialog"));
    dialog.setFixedSize(400, 300);
    dialog.show();
    return QApplication::exec();
}
