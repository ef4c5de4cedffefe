#include "tower/sound/file_sound_output.h"

namespace qv::tower {

FileSoundOutput::FileSoundOutput(const QString& path)
    : path_(path), recording_(path.toStdString()), failed_(!recording_.Error().empty()) {
    clock_.start();
    keepUp_.setInterval(200);
    connect(&keepUp_, &QTimer::timeout, this, [this] {
        CatchUp();
        KeepUp();
    });
}

FileSoundOutput::~FileSoundOutput() {
    Finish();
}

void FileSoundOutput::Play(const BuzzerSetting& setting) {
    recording_.Play(setting, clock_.nsecsElapsed());
    CheckFile();
    KeepUp();
}

void FileSoundOutput::SetMuted(bool muted) {
    recording_.SetMuted(muted, clock_.nsecsElapsed());
    CheckFile();
}

bool FileSoundOutput::Finish() {
    if (!finished_) {
        CatchUp();
        finished_ = true;
        keepUp_.stop();
        recording_.Close();
        CheckFile();
    }
    return !failed_;
}

void FileSoundOutput::CatchUp() {
    if (failed_ || finished_) {
        return;
    }
    recording_.CatchUp(clock_.nsecsElapsed());
    CheckFile();
}

// Says once that the recording ended early, and why.
void FileSoundOutput::CheckFile() {
    if (!failed_ && !recording_.Error().empty()) {
        failed_ = true;
        keepUp_.stop();
        emit Unavailable(tr("cannot write %1: %2").arg(path_, Error()));
    }
}

// While silence is all there is to write, no timer runs: the next command
// (or the end) fills the gap.
void FileSoundOutput::KeepUp() {
    if (recording_.Idle() || failed_) {
        keepUp_.stop();
    } else if (!keepUp_.isActive()) {
        keepUp_.start();
    }
}

}  // namespace qv::tower
