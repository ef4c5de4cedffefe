#include "tower/server/tower_events.h"

#include <QString>

#include <cerrno>
#include <cstring>

#include "device/pattern_words.h"
#include "tower/model/patterns.h"

namespace qv::tower {

namespace {

constexpr std::string_view kRefusalWords[] = {"other_user", "bad_frame", "no_session", "busy",
                                              "no_greeting"};

// A JSON string. Paths are bytes: anything that is not UTF-8 becomes U+FFFD,
// so every line stays valid JSON.
std::string quoted(std::string_view text) {
    const QByteArray utf8 =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string number(long long value) {
    return std::to_string(value);
}

template <typename T>
std::string numberOrNull(const std::optional<T>& value) {
    return value ? number(static_cast<long long>(*value)) : "null";
}

std::string peerFields(int connection, std::optional<pid_t> pid) {
    return ",\"conn\":" + number(connection) + ",\"pid\":" + numberOrNull(pid);
}

// The buzzer pattern's word as qvusb-ctl spells it.
std::string_view buzzerWord(std::uint8_t code) {
    return qv::kBuzzerPatterns[code <= kMaxBuzzerCode ? code : 0].word;
}

std::string hz(std::uint8_t pitchCode) {
    const std::optional<double> tone = toneHz(pitchCode);
    if (!tone) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *tone);
    return text;
}

std::string buzzerFields(const BuzzerSetting& buzzer) {
    return ",\"pattern\":" + quoted(buzzerWord(buzzer.code)) + ",\"code\":" + number(buzzer.code) +
           ",\"count\":" + number(buzzer.count);
}

}  // namespace

void TowerEvents::Closer::operator()(std::FILE* file) const {
    if (file != stdout) {
        std::fclose(file);
    }
}

TowerEvents::TowerEvents() : start_(std::chrono::steady_clock::now()) {}

bool TowerEvents::open(const std::string& where, std::string& error) {
    if (where == "-") {
        file_.reset(stdout);
        return true;
    }
    // Close-on-exec: the record is this process's alone.
    std::FILE* file = std::fopen(where.c_str(), "we");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    file_.reset(file);
    return true;
}

void TowerEvents::write(std::string_view kind, const std::string& fields) {
    if (!file_) {
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    const std::string line = "{\"seq\":" + number(static_cast<long long>(++seq_)) +
                             ",\"t_ms\":" + number(ms) + ",\"event\":" + quoted(kind) + fields +
                             "}\n";
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fflush(file_.get()) != 0) {
        // A record with holes would mislead whoever reads it: it ends here,
        // and says so once.
        std::fprintf(stderr, "qvusb-virtual-tower: cannot write the event record (%s); stopped\n",
                     std::strerror(errno));
        file_.reset();
    }
}

void TowerEvents::listening(std::string_view socketPath) {
    write("listening", ",\"socket\":" + quoted(socketPath));
}

void TowerEvents::connected(int connection, std::optional<pid_t> pid) {
    write("connected", peerFields(connection, pid));
}

void TowerEvents::disconnected(int connection, std::optional<pid_t> pid) {
    write("disconnected", peerFields(connection, pid));
}

void TowerEvents::opened(int connection, std::optional<pid_t> pid) {
    write("open", peerFields(connection, pid));
}

void TowerEvents::closed(int connection, std::optional<pid_t> pid) {
    write("close", peerFields(connection, pid));
}

void TowerEvents::refused(Refusal why, std::optional<int> connection, std::optional<pid_t> pid) {
    write("refused", ",\"reason\":" + quoted(kRefusalWords[static_cast<std::size_t>(why)]) +
                         ",\"conn\":" + numberOrNull(connection) + ",\"pid\":" + numberOrNull(pid));
}

void TowerEvents::reset() {
    write("reset", {});
}

void TowerEvents::light(std::uint8_t unitCode, std::uint8_t code) {
    const auto unit = static_cast<std::size_t>(unitCode - kFirstUnitCode);
    write("light", ",\"unit\":" + quoted(kColorWords[unit]) + ",\"unit_code\":" + number(unitCode) +
                       ",\"pattern\":" + quoted(qv::kLightPatterns[code].word) +
                       ",\"code\":" + number(code));
}

void TowerEvents::buzzer(const BuzzerSetting& buzzer) {
    write("buzzer", buzzerFields(buzzer) + ",\"pitch_a_code\":" + number(buzzer.pitchA) +
                        ",\"pitch_a_hz\":" + hz(buzzer.pitchA) + ",\"pitch_b_code\":" +
                        number(buzzer.pitchB) + ",\"pitch_b_hz\":" + hz(buzzer.pitchB));
}

void TowerEvents::buzzerDone(const BuzzerSetting& buzzer) {
    write("buzzer_done", buzzerFields(buzzer));
}

}  // namespace qv::tower
