// The toolkit's floor for the window benchmark: an empty Qt dialog, as large
// as the benchmark says (the program's main window, which depends on the font).
// With --text it shows one line in the program's font, the floor of any
// window with text: the font configuration, the font and the text shaper.
//
// Usage: empty_dialog [WIDTHxHEIGHT] [--text]
#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <cstdio>
#include <cstring>
#include <optional>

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
    std::optional<QLabel> line;
    if (argc > 2 && std::strcmp(argv[2], "--text") == 0) {
        line.emplace(QStringLiteral("QV-USB Demo App"), &dialog);
        line->setFont(QFont(QStringLiteral("Tahoma"), 16));
        line->move(10, 10);
    }
    dialog.show();
    return QApplication::exec();
}
