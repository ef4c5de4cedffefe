/*
 * Writes a record of what happens to the tower, one JSON object per line, to a file or to standard
 * output. Each event method builds its own fields as text and hands them to Write, which adds the
 * sequence number, the time and the event's name. Until Open succeeds, and again after a failed
 * write, there is no file and events are dropped without an error to the caller.
 */
#include "tower/server/tower_events.h"

#include <QString>

#include <cerrno>
#include <cstring>

#include "device/pattern_words.h"
#include "tower/model/patterns.h"

namespace qv::tower {

namespace {

// Indexed by the value of Refusal, so the order here must follow the enum's.
constexpr std::string_view kRefusalWords[] = {"other_user", "bad_frame", "no_session", "busy",
                                              "no_greeting"};

// A JSON string. Paths are bytes: anything that is not UTF-8 becomes U+FFFD,
// so every line stays valid JSON.
std::string Quoted(std::string_view text) {
    // Decoding and encoding again is what replaces the invalid bytes.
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

std::string Number(long long value) {
    return std::to_string(value);
}

// An absent value is written as null, so its key is in the line either way.
template <typename T>
std::string NumberOrNull(const std::optional<T>& value) {
    return value ? Number(static_cast<long long>(*value)) : "null";
}

// Field strings begin with a comma because Write puts them straight after the event's name.
std::string PeerFields(int connection, std::optional<pid_t> pid) {
    return ",\"conn\":" + Number(connection) + ",\"pid\":" + NumberOrNull(pid);
}

// The buzzer pattern's word as qvusb-ctl spells it.
std::string_view BuzzerWord(std::uint8_t code) {
    // The device's own table is indexed by the code itself, with an entry for 0, unlike the
    // tower's table of the same name, which starts at code 1. Codes past the last share entry 0.
    return qv::kBuzzerPatterns[code <= kMaxBuzzerCode ? code : 0].word;
}

// The frequency as a JSON number with one decimal, or null for OFF. A code the pitch table lacks
// gives the default tone, 2489.0.
std::string Hz(std::uint8_t pitchCode) {
    const std::optional<double> tone = ToneHz(pitchCode);
    if (!tone) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *tone);
    return text;
}

std::string BuzzerFields(const BuzzerSetting& buzzer) {
    return ",\"pattern\":" + Quoted(BuzzerWord(buzzer.code)) + ",\"code\":" + Number(buzzer.code) +
           ",\"count\":" + Number(buzzer.count);
}

}  // namespace

void TowerEvents::Closer::operator()(std::FILE* file) const {
    // Standard output belongs to the whole process, so dropping the record leaves it open.
    if (file != stdout) {
        std::fclose(file);
    }
}

// Times in the record count from here, not from Open, on a clock that does not jump when the
// system time is set.
TowerEvents::TowerEvents() : start_(std::chrono::steady_clock::now()) {}

bool TowerEvents::Open(const std::string& where, std::string& error) {
    if (where == "-") {
        file_.reset(stdout);
        return true;
    }
    // Close-on-exec: the record is this process's alone.
    std::FILE* file = std::fopen(where.c_str(), "we");
    if (file == nullptr) {
        // Read at once, before another call can change errno.
        error = std::strerror(errno);
        return false;
    }
    file_.reset(file);
    return true;
}

void TowerEvents::Write(std::string_view kind, const std::string& fields) {
    // Returning before the count goes up means a dropped event uses no sequence number.
    if (!file_) {
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    const std::string line = "{\"seq\":" + Number(static_cast<long long>(++seq_)) +
                             ",\"t_ms\":" + Number(ms) + ",\"event\":" + Quoted(kind) + fields +
                             "}\n";
    // Flushed after each line, so a reader sees an event as soon as it is written and a failure
    // shows up at the event that caused it.
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fflush(file_.get()) != 0) {
        // A record with holes would mislead whoever reads it: it ends here,
        // and says so once.
        std::fprintf(stderr, "qvusb-virtual-tower: cannot write the event record (%s); stopped\n",
                     std::strerror(errno));
        // With no file left, later calls return at the top of Write, which is why the message
        // appears once.
        file_.reset();
    }
}

void TowerEvents::Listening(std::string_view socketPath) {
    Write("listening", ",\"socket\":" + Quoted(socketPath));
}

void TowerEvents::Connected(int connection, std::optional<pid_t> pid) {
    Write("connected", PeerFields(connection, pid));
}

void TowerEvents::Disconnected(int connection, std::optional<pid_t> pid) {
    Write("disconnected", PeerFields(connection, pid));
}

void TowerEvents::Opened(int connection, std::optional<pid_t> pid) {
    Write("open", PeerFields(connection, pid));
}

void TowerEvents::Closed(int connection, std::optional<pid_t> pid) {
    Write("close", PeerFields(connection, pid));
}

void TowerEvents::Refused(Refusal why, std::optional<int> connection, std::optional<pid_t> pid) {
    Write("refused", ",\"reason\":" + Quoted(kRefusalWords[static_cast<std::size_t>(why)]) +
                         ",\"conn\":" + NumberOrNull(connection) + ",\"pid\":" + NumberOrNull(pid));
}

void TowerEvents::Reset() {
    Write("reset", {});
}

void TowerEvents::Light(std::uint8_t unitCode, std::uint8_t code) {
    // Neither the unit nor the code is checked here, so callers must pass values the tower has
    // accepted. The light table is indexed by the code itself, without the shift by 1 that the
    // tower's own table needs.
    const auto unit = static_cast<std::size_t>(unitCode - kFirstUnitCode);
    Write("light", ",\"unit\":" + Quoted(kColorWords[unit]) + ",\"unit_code\":" + Number(unitCode) +
                       ",\"pattern\":" + Quoted(qv::kLightPatterns[code].word) +
                       ",\"code\":" + Number(code));
}

// Each pitch is given both as the stored code and as the frequency it sounds at, so a code outside
// the table can be told from the default tone it falls back to.
void TowerEvents::Buzzer(const BuzzerSetting& buzzer) {
    Write("buzzer", BuzzerFields(buzzer) + ",\"pitch_a_code\":" + Number(buzzer.pitchA) +
                        ",\"pitch_a_hz\":" + Hz(buzzer.pitchA) + ",\"pitch_b_code\":" +
                        Number(buzzer.pitchB) + ",\"pitch_b_hz\":" + Hz(buzzer.pitchB));
}

void TowerEvents::BuzzerDone(const BuzzerSetting& buzzer) {
    // The count is the one that was commanded, not what is left.
    Write("buzzer_done", BuzzerFields(buzzer));
}

}  // namespace qv::tower
