#include "tower/sound/file_sound_output.h"

namespace qv::tower {

FileSoundOutput::FileSoundOutput(const QString& path)
    : path_(path), recording_(path.toStdString()), failed_(!recording_.Error().empty()) {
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
    recording_.Play(setting, clock_.nsecsElapsed());
    checkFile();
    keepUp();
}

void FileSoundOutput::setMuted(bool muted) {
    recording_.SetMuted(muted, clock_.nsecsElapsed());
    checkFile();
}

bool FileSoundOutput::finish() {
    if (!finished_) {
        catchUp();
        finished_ = true;
        keepUp_.stop();
        recording_.Close();
        checkFile();
    }
    return !failed_;
}

void FileSoundOutput::catchUp() {
    if (failed_ || finished_) {
        return;
    }
    recording_.CatchUp(clock_.nsecsElapsed());
    checkFile();
}

// Says once that the recording ended early, and why.
void FileSoundOutput::checkFile() {
    if (!failed_ && !recording_.Error().empty()) {
        failed_ = true;
        keepUp_.stop();
        emit unavailable(tr("cannot write %1: %2").arg(path_, error()));
    }
}

// While silence is all there is to write, no timer runs: the next command
// (or the end) fills the gap.
void FileSoundOutput::keepUp() {
    if (recording_.Idle() || failed_) {
        keepUp_.stop();
    } else if (!keepUp_.isActive()) {
        keepUp_.start();
    }
}

}  // namespace qv::tower
