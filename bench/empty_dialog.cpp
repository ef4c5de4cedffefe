// The toolkit's floor for the window benchmark: an empty Qt dialog, as large
// as the benchmark says (the program's main window, which depends on the font).
//
// Usage: empty_dialog [WIDTHxHEIGHT]
#include <QApplication>
#include <QDialog>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Empty Dialog"));
    int width = 400;
    int height = 300;
    if (argc > 1) {
        std::sscanf(argv[1], "%dx%d", &width, &height);
    }
    dialog.setFixedSize(width, height);
    dialog.show();
    return QApplication::exec();
}
