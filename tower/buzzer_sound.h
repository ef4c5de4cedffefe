// Makes the buzzer heard: follows what the server holds and tells the sound
// output when a buzzer command starts or ends a sound. The output keeps the
// pattern's time itself, so nothing here runs on a timer while it sounds.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "tower/sound_output.h"
#include "tower/tower_state.h"

namespace qv::tower {

class TowerServer;

class BuzzerSound : public QObject {
    Q_OBJECT

  public:
    BuzzerSound(TowerServer& server, std::unique_ptr<SoundOutput> output);

    void setMuted(bool muted);
    // Why nothing can be heard, or empty.
    const QString& problem() const { return problem_; }

  signals:
    void problemChanged(const QString& problem);

  private:
    void onStateChanged();
    void onClientChanged(bool connected);
    void onUnavailable(const QString& why);

    TowerServer& server_;
    std::unique_ptr<SoundOutput> output_;
    BuzzerSetting playing_;
    // When the command now sounding arrived, on our own clock.
    qint64 commandAtMs_ = 0;
    QElapsedTimer clock_;
    QTimer clientGone_;
    QString problem_;
};

}  // namespace qv::tower
