#include "tower/sound/file_sound_output.h"

#include <algorithm>
#include <array>
#include <span>

namespace qv::tower {

FileSoundOutput::FileSoundOutput(const QString& path)
    : path_(path), file_(path.toStdString(), BuzzerSynth::kSampleRate), failed_(!file_.ok()) {
    clock_.start();
    keepUp_.setInterval(200);
    connect(&keepUp_, &QTimer::timeout, this, [this] {
        catchUp();
        keepUp();
    });
}

FileSoundOutput::~FileSoundOutput() {
    finish();
}

void FileSoundOutput::play(const BuzzerSetting& setting) {
    catchUp();
    synth_.play(setting);
    keepUp();
}

void FileSoundOutput::setMuted(bool muted) {
    catchUp();
    synth_.setMuted(muted);
}

bool FileSoundOutput::finish() {
    if (!finished_) {
        catchUp();
        finished_ = true;
        keepUp_.stop();
        file_.close();
        checkFile();
    }
    return !failed_;
}

void FileSoundOutput::catchUp() {
    if (failed_ || finished_) {
        return;
    }
    const std::int64_t due = clock_.nsecsElapsed() / 1000 * BuzzerSynth::kSampleRate / 1'000'000;
    std::array<std::int16_t, 4096> block{};
    while (written_ < due && file_.ok()) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(due - written_, static_cast<std::int64_t>(block.size())));
        synth_.render(std::span(block).first(n));
        file_.write(std::span<const std::int16_t>(block).first(n));
        written_ += static_cast<std::int64_t>(n);
    }
    checkFile();
}

// Says once that the recording ended early, and why.
void FileSoundOutput::checkFile() {
    if (!failed_ && !file_.error().empty()) {
        failed_ = true;
        keepUp_.stop();
        emit unavailable(tr("cannot write %1: %2").arg(path_, error()));
    }
}

// While silence is all there is to write, no timer runs: the next command
// (or the end) fills the gap.
void FileSoundOutput::keepUp() {
    if (synth_.idle() || failed_) {
        keepUp_.stop();
    } else if (!keepUp_.isActive()) {
        keepUp_.start();
    }
}

}  // namespace qv::tower
