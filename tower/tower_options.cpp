/*
 * Turns the program's arguments into one TowerOptions value and holds the help and version texts.
 * ParseTowerOptions first has WithoutQtOptions take out Qt's own options, then gives the rest to a
 * QCommandLineParser, and last checks the values that the parser accepts as plain text. Nothing
 * here prints or exits: a mistake comes back as Action::Error with its message, and the caller
 * acts on it. No state is kept between calls.
 */
#include "tower/tower_options.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <string_view>

#include "common/qt_options.h"

namespace qv::tower {

namespace {

// Drops Qt's options (one or two dashes, "-style=x" or "-style x"), noting
// the platform asked for.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args,
                                          std::string& platform) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // The program's name, plain arguments and the bare dashes go through untouched. "-" has to
        // survive because it is a real value, as in "--events -".
        if (i == 0 || !arg.starts_with('-') || arg == "-" || arg == "--") {
            kept.push_back(args[i]);
            continue;
        }
        arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
        // Without "=", find gives npos and substr then takes the whole argument: "-style=x" and
        // "-style" both give the name "style".
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const QtOption* option = FindQtOption(name);
        // A name Qt does not know may be one of the tower's own or a typing mistake; the parser
        // decides that later.
        if (option == nullptr) {
            kept.push_back(args[i]);
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if ((option->value == QtOptionValue::Next ||
                    option->value == QtOptionValue::Either) &&
                   i + 1 < args.size()) {
            // Stepping i here drops the value together with its option. Left in, the "x" of
            // "-style x" would be reported as an unexpected argument.
            value = args[++i];  // the value follows
        }
        // The last -platform wins, and one with no value leaves the string empty.
        if (name == "platform") {
            platform = value;
        }
    }
    return kept;
}

// A QTimer counts milliseconds in an int.
constexpr int kMaxIdleSeconds = std::numeric_limits<int>::max() / 1000;
constexpr int kMaxReadyFd = std::numeric_limits<int>::max();

// Digits only (no sign, no spaces), within [low, high].
bool WholeNumber(const QString& text, int low, int high, int& out) {
    // The digits are checked first because toLongLong alone would also take "+5" or " 5". Empty
    // text is ruled out separately, as all_of is true for it.
    bool ok = !text.isEmpty() &&
              std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Reading into 64 bits lets 2147483648 arrive intact and fail the range check below; a number
    // too long even for that clears ok.
    const qlonglong value = ok ? text.toLongLong(&ok) : 0;
    if (!ok || value < low || value > high) {
        return false;
    }
    // Written on success only, so a refused value leaves the caller's default in place. The cast
    // cannot lose anything, since low and high are ints.
    out = static_cast<int>(value);
    return true;
}

}  // namespace

TowerOptions ParseTowerOptions(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    // Makes "-mute" mean "--mute"; by default Qt would read it as the separate short options m, u,
    // t and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions stay empty because the help shown is the handwritten one in TowerHelpText.
    // A new option has to be added in both places.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    const QCommandLineOption log(QStringLiteral("log"), {});
    const QCommandLineOption mute(QStringLiteral("mute"), {});
    // The third argument, a value name, is what makes an option take a value; those without it are
    // plain switches.
    const QCommandLineOption socket(QStringLiteral("socket"), {}, QStringLiteral("path"));
    const QCommandLineOption audioOut(QStringLiteral("audio-out"), {}, QStringLiteral("file"));
    const QCommandLineOption headless(QStringLiteral("headless"), {});
    const QCommandLineOption events(QStringLiteral("events"), {}, QStringLiteral("file"));
    const QCommandLineOption readyFd(QStringLiteral("ready-fd"), {}, QStringLiteral("n"));
    const QCommandLineOption exitAfterIdle(QStringLiteral("exit-after-idle"), {},
                                           QStringLiteral("seconds"));
    const QCommandLineOption printSocket(QStringLiteral("print-socket"), {});
    parser.addOptions({help, version, log, mute, socket, audioOut, headless, events, readyFd,
                       exitAfterIdle, printSocket});

    QStringList list;
    TowerOptions options;
    // The platform is filled in before the first pass of the loop, so it is set even when an error
    // is returned below.
    for (const std::string& arg : WithoutQtOptions(args, options.platform)) {
        list << QString::fromLocal8Bit(arg.c_str());
        // Qt takes paths as text: one that is not UTF-8 would name another
        // file. (The program's own name is not used.)
        if (list.size() > 1 && list.constLast().toLocal8Bit().toStdString() != arg) {
            options.action = TowerOptions::Action::Error;
            options.error = "'" + list.constLast().toStdString() + "' is not valid UTF-8";
            return options;
        }
    }
    // The parser takes the first entry as the program's name and expects one to be there.
    if (list.isEmpty()) {
        list << QStringLiteral("qvusb-virtual-tower");
    }
    // parse() only reports failure, whereas process() would print a message and end the program by
    // itself.
    if (!parser.parse(list)) {
        options.action = TowerOptions::Action::Error;
        options.error = parser.errorText().toStdString();
        // Qt's messages may end in a full stop; the ones written here do not.
        if (options.error.ends_with('.')) {
            options.error.pop_back();
        }
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.action = TowerOptions::Action::Error;
        options.error =
            "unexpected argument '" + parser.positionalArguments().constFirst().toStdString() + "'";
        return options;
    }
    // When several of these are given, help comes before version, and version before print-socket.
    if (parser.isSet(help)) {
        options.action = TowerOptions::Action::Help;
    } else if (parser.isSet(version)) {
        options.action = TowerOptions::Action::Version;
    } else if (parser.isSet(printSocket)) {
        options.action = TowerOptions::Action::PrintSocket;
    }
    options.log = parser.isSet(log);
    options.mute = parser.isSet(mute);
    // An option that was not given yields an empty string, just as "--socket=" does, so the checks
    // below ask isSet as well.
    options.socketPath = parser.value(socket).toStdString();
    options.audioOut = parser.value(audioOut).toStdString();
    options.headless = parser.isSet(headless);
    options.events = parser.value(events).toStdString();
    // Replaces an action chosen above: "--help --ready-fd x" ends as an error, not as help.
    const auto fail = [&options](std::string error) {
        options.action = TowerOptions::Action::Error;
        options.error = std::move(error);
    };
    // Only the first mistake is reported. The two numeric checks also store their value: a good
    // number makes the condition false, and the chain moves on to the next check.
    if (parser.isSet(audioOut) && options.audioOut.empty()) {
        fail("--audio-out needs a file name");
    } else if (parser.isSet(audioOut) && options.headless) {
        fail("--audio-out needs the windowed tower; the headless one makes no sound");
    } else if (parser.isSet(socket) && options.socketPath.empty()) {
        fail("the --socket path is empty");
    } else if (parser.isSet(events) && options.events.empty()) {
        fail("--events needs a file name, or - for standard output");
    } else if (parser.isSet(readyFd) &&
               !WholeNumber(parser.value(readyFd), 0, kMaxReadyFd, options.readyFd)) {
        fail("--ready-fd needs a descriptor number, not '" + parser.value(readyFd).toStdString() +
             "'");
    } else if (parser.isSet(exitAfterIdle) &&
               !WholeNumber(parser.value(exitAfterIdle), 1, kMaxIdleSeconds,
                            options.exitAfterIdleSeconds)) {
        // The limit is taken from the constant, so the message and the check agree: 2147483647 /
        // 1000 gives 2147483.
        fail("--exit-after-idle needs whole seconds from 1 to " + std::to_string(kMaxIdleSeconds) +
             ", not '" + parser.value(exitAfterIdle).toStdString() + "'");
    }
    return options;
}

std::string TowerHelpText() {
    return "Usage: qvusb-virtual-tower [options]\n"
           "Behaves as a USB signal tower for the QV-USB demo program: shows its lights\n"
           "and sounds its buzzer, serving the bundled device library over a socket.\n"
           "\n"
           "Options:\n"
           "  --log               Print one line per state change on stdout.\n"
           "  --socket <path>     Listen on <path> instead of\n"
           "                      $XDG_RUNTIME_DIR/qvusb-virtual-tower.sock.\n"
           "  --mute              Start with the sound off (the window's Sound box).\n"
           "  --headless          No window and no sound: serve and keep the state only.\n"
           "  --events <file>     Write one JSON object per event to <file> (- for\n"
           "                      standard output), flushed at once.\n"
           "  --ready-fd <n>      Write the socket's path as one line to descriptor <n>\n"
           "                      once connections are accepted, then close it.\n"
           "  --exit-after-idle <seconds>\n"
           "                      Quit after <seconds> with no connection and no\n"
           "                      counted buzz under way.\n"
           "  --audio-out <file>  Write the buzzer's sound to <file> (WAV, 16-bit mono,\n"
           "                      48 kHz) from start to quit instead of playing it.\n"
           "  --print-socket      Print the socket's path that the tower would listen on\n"
           "                      and exit (status 1, with the reason, when there is no\n"
           "                      safe folder for it).\n"
           "  -h, --help          Show this help and exit.\n"
           "  --version           Show the version and exit.\n"
           "\n"
           "Qt's standard options, such as -platform or -style, are accepted too.\n";
}

std::string TowerVersionText() {
    // QV_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    return "qvusb-virtual-tower " QV_VERSION "\n";
}

}  // namespace qv::tower
