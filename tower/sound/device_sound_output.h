// The buzzer played on the system's audio output.
#pragma once

#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "tower/sound/sound_output.h"

namespace qv::tower {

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

    void Play(const BuzzerSetting& setting) override;
    void SetMuted(bool muted) override;

  private:
    using Command = std::function<void(SoundWorker&)>;
    void Post(Command command);
    void Run();  // the sound thread

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> commands_;  // guarded by mutex_
    bool quit_ = false;             // guarded by mutex_
    std::unique_ptr<QThread> thread_;
};

}  // namespace qv::tower
