// Where the buzzer's samples go: the sound card, or a WAV file for tests and
// for users without speakers. Either way the samples come from a BuzzerSynth
// and the consumer of the samples keeps the time.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "tower/buzzer_synth.h"
#include "tower/tower_state.h"
#include "tower/wav_file.h"

namespace qv::tower {

class SoundOutput : public QObject {
    Q_OBJECT

  public:
    // Starts `setting` now; code 0 stops at once.
    virtual void play(const BuzzerSetting& setting) = 0;
    virtual void setMuted(bool muted) = 0;
    // Ends the output for good; false when sound that was to be kept (a
    // recording) was lost.
    virtual bool finish() { return true; }

  signals:
    // The output cannot sound (no device, refused, a write failed); the
    // tower carries on silently.
    void unavailable(const QString& why);
};

// Writes exactly what would be played, from construction until finish() (or
// destruction), as 16-bit mono PCM at 48 kHz. The file follows the monotonic
// clock: on each command (and every 200 ms while something sounds) it is
// filled up to now, so a command lands in the file at the moment it arrived.
// The first failed write ends the recording, said once through unavailable().
class FileSoundOutput final : public SoundOutput {
    Q_OBJECT

  public:
    explicit FileSoundOutput(const QString& path);
    ~FileSoundOutput() override;

    // Empty when the file is open, else why not.
    QString error() const { return QString::fromStdString(file_.error()); }
    void play(const BuzzerSetting& setting) override;
    void setMuted(bool muted) override;
    bool finish() override;

  private:
    void catchUp();
    void keepUp();
    void checkFile();

    QString path_;
    WavFile file_;
    BuzzerSynth synth_;
    QElapsedTimer clock_;
    std::int64_t written_ = 0;
    QTimer keepUp_;
    bool failed_ = false;
    bool finished_ = false;
};

class SoundWorker;

// The system's default audio output through Qt Multimedia, in a thread of
// its own. Everything that may wait on the audio system happens there, so the
// socket is never held up by it. The thread sleeps until a command comes or
// the stream wants topping up, and runs no event loop of its own: the sink's
// periodic tick (idle work in the way the stream is fed here) then never
// wakes it.
class DeviceSoundOutput final : public SoundOutput {
    Q_OBJECT

  public:
    DeviceSoundOutput();
    ~DeviceSoundOutput() override;

    void play(const BuzzerSetting& setting) override;
    void setMuted(bool muted) override;

  private:
    using Command = std::function<void(SoundWorker&)>;
    void post(Command command);
    void run();  // the sound thread

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> commands_;  // guarded by mutex_
    bool quit_ = false;             // guarded by mutex_
    std::unique_ptr<QThread> thread_;
};

}  // namespace qv::tower
