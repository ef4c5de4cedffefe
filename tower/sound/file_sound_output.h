// The buzzer recorded into a WAV file (--audio-out).
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "tower/model/buzzer_recording.h"
#include "tower/sound/sound_output.h"

namespace qv::tower {

// Writes exactly what would be played, from construction until Finish() (or
// destruction), as 16-bit mono PCM at 48 kHz. The file follows the monotonic
// clock: on each command (and every 200 ms while something sounds) it is
// filled up to now, so a command lands in the file at the moment it arrived.
// The first failed write ends the recording, said once through Unavailable().
class FileSoundOutput final : public SoundOutput {
    Q_OBJECT

  public:
    explicit FileSoundOutput(const QString& path);
    ~FileSoundOutput() override;

    // Empty when the file is open, else why not.
    QString Error() const { return QString::fromStdString(recording_.Error()); }
    void Play(const BuzzerSetting& setting) override;
    void SetMuted(bool muted) override;
    bool Finish() override;

  private:
    void CatchUp();
    void KeepUp();
    void CheckFile();

    QString path_;
    BuzzerRecording recording_;
    QElapsedTimer clock_;
    QTimer keepUp_;
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace qv::tower
