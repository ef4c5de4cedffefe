// Where the buzzer's samples go: the sound card (DeviceSoundOutput), or a
// WAV file for tests and for users without speakers (FileSoundOutput). Either
// way the samples come from a BuzzerSynth and the consumer of the samples
// keeps the time.
#pragma once

#include <QObject>
#include <QString>

#include "tower/model/tower_state.h"

namespace qv::tower {

class SoundOutput : public QObject {
    Q_OBJECT

  public:
    // Starts `setting` now; code 0 stops at once.
    virtual void Play(const BuzzerSetting& setting) = 0;
    virtual void SetMuted(bool muted) = 0;
    // Ends the output for good; false when sound that was to be kept (a
    // recording) was lost.
    virtual bool Finish() { return true; }

  signals:
    // The output cannot sound (no device, refused, a write failed); the
    // tower carries on silently.
    void Unavailable(const QString& why);
};

}  // namespace qv::tower
