// Makes the buzzer heard: follows what the server holds and tells the sound
// output when a buzzer command starts or ends a sound. The output keeps the
// pattern's time itself, so nothing here runs on a timer while it sounds.
// Only the tower's state counts: a client that leaves changes nothing, as a
// device keeps sounding after the program that set it has closed.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "tower/sound/sound_output.h"

namespace qv::tower {

class TowerServer;

class BuzzerSound : public QObject {
    Q_OBJECT

  public:
    BuzzerSound(TowerServer& server, std::unique_ptr<SoundOutput> output);

    void SetMuted(bool muted);
    // Why nothing can be heard, or empty.
    const QString& Problem() const { return problem_; }
    // Ends the sound for good; false when sound that was to be kept (a
    // recording) was lost.
    bool Finish() { return output_->Finish(); }

  signals:
    void ProblemChanged(const QString& problem);

  private:
    void OnBuzzerCommanded();
    void OnUnavailable(const QString& why);

    TowerServer& server_;
    std::unique_ptr<SoundOutput> output_;
    QString problem_;
};

}  // namespace qv::tower
