#include "tower/sound/device_sound_output.h"

#include <QAbstractEventDispatcher>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "tower/model/buzzer_synth.h"

namespace qv::tower {

namespace {

using Clock = std::chrono::steady_clock;

// How much the stream holds ahead while it plays. Every change of what
// sounds drops what is held, so this does not delay what is heard; it only
// sets how rarely the sound thread and the audio system have to wake.
constexpr int kBufferMs = 400;
// How often the sound thread tops the stream up while it plays: well within
// what the audio system grants of the buffer, so the card never runs dry.
constexpr auto kFeedPeriod = std::chrono::milliseconds(150);

constexpr const char* kRefused = "the audio system refused the stream";

}  // namespace

// Owns the audio sink; lives and is called only in the sound thread.
//
// A stream is open only while something may be heard: a closed stream costs
// no wake-ups at all. Every change (a stop, a new command, muting) closes the
// stream, which drops what the card still held, and opens a fresh one filled
// from the synth if anything is left to hear, so a change is heard at once
// however much the stream holds. A counted pattern that runs out plays its
// fade, then the stream closes. While muted no stream runs and a clock keeps
// the pattern's time.
class SoundWorker {
  public:
    explicit SoundWorker(std::function<void(const QString&)> onFail) : onFail_(std::move(onFail)) {}

    void Open() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            Fail(QStringLiteral("no audio output device"));
            return;
        }
        QAudioFormat format;
        format.setSampleRate(BuzzerSynth::kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            format = device.preferredFormat();
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format)) {
                Fail(QStringLiteral("the audio output takes no 16-bit samples"));
                return;
            }
        }
        synth_ = BuzzerSynth(format.sampleRate());
        synth_.SetMuted(muted_);
        channels_ = format.channelCount();
        bufferBytes_ = format.bytesForDuration(kBufferMs * 1000);
        // Silence written for twice the buffer: by then the last fade has
        // left both the stream and the card.
        silenceToClose_ = format.framesForDuration(2 * kBufferMs * 1000);
        sink_ = std::make_unique<QAudioSink>(device, format);
        Restart();
    }

    void Play(const BuzzerSetting& setting) {
        KeepMutedTime();
        synth_.Play(setting);
        Restart();
    }

    void SetMuted(bool muted) {
        if (muted == muted_) {
            return;
        }
        KeepMutedTime();
        muted_ = muted;
        synth_.SetMuted(muted);
        Restart();
    }

    // After the thread's events ran: the audio system may have dropped the
    // stream (its server gone).
    void Check() {
        if (sink_ && io_ != nullptr) {
            const QAudio::Error error = sink_->error();
            if (error == QAudio::OpenError || error == QAudio::FatalError ||
                error == QAudio::IOError) {
                Fail(QString::fromLatin1(kRefused));
            }
        }
    }

    // When the stream next wants topping up; empty while none is open.
    std::optional<Clock::time_point> NextFeed() const {
        return io_ != nullptr ? std::optional(nextFeed_) : std::nullopt;
    }

    void FeedIfDue() {
        if (io_ != nullptr && Clock::now() >= nextFeed_) {
            Feed();
        }
    }

    void Close() {
        StopStream();
        sink_.reset();
    }

  private:
    // Drops whatever the stream still holds and, if anything may be heard,
    // starts a fresh one. The audio system ends the old stream where it is,
    // without a fade; the fresh one fades in from silence rather than start
    // mid-wave (and a stop has nothing left to play).
    void Restart() {
        StopStream();
        synth_.Cut();
        if (muted_ && !synth_.Idle()) {
            mutedClock_.start();
            mutedSamples_ = 0;
        }
        if (!sink_ || failed_ || muted_ || synth_.Idle()) {
            return;
        }
        // Asked for every time: the sink keeps what the audio system granted
        // last time, which is less than asked.
        sink_->setBufferSize(bufferBytes_);
        io_ = sink_->start();
        if (io_ == nullptr) {
            Fail(QString::fromLatin1(kRefused));
            return;
        }
        silentFrames_ = 0;
        Feed();
    }

    void StopStream() {
        if (io_ != nullptr) {
            io_ = nullptr;
            sink_->stop();  // closes the stream: what it held is dropped
        }
    }

    // While muted nothing is rendered; the synth is moved on by the time
    // that passed, so the pattern is where it should be when heard again.
    void KeepMutedTime() {
        if (!muted_ || !mutedClock_.isValid()) {
            return;
        }
        const std::int64_t due =
            mutedClock_.nsecsElapsed() / 1000 * synth_.SampleRate() / 1'000'000;
        synth_.Skip(due - mutedSamples_);
        mutedSamples_ = due;
    }

    // Fills what the stream has room for, straight from the synth; closes
    // the stream once everything that sounded has been played out.
    void Feed() {
        nextFeed_ = Clock::now() + kFeedPeriod;
        const auto frames = static_cast<std::size_t>(sink_->bytesFree() / (2 * channels_));
        mono_.resize(frames);
        synth_.Render(mono_);
        frames_.resize(frames * static_cast<std::size_t>(channels_));
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            frames_[i] = mono_[i / static_cast<std::size_t>(channels_)];
        }
        io_->write(reinterpret_cast<const char*>(frames_.data()),
                   static_cast<qint64>(frames_.size() * sizeof(std::int16_t)));
        if (sink_->error() == QAudio::IOError) {
            Fail(QString::fromLatin1(kRefused));
            return;
        }
        silentFrames_ = synth_.Idle() ? silentFrames_ + static_cast<qint64>(frames) : 0;
        if (silentFrames_ >= silenceToClose_) {
            StopStream();  // nothing more to hear: no wake-ups until the next command
        }
    }

    void Fail(const QString& why) {
        if (failed_) {
            return;
        }
        failed_ = true;
        StopStream();
        onFail_(why);
    }

    std::function<void(const QString&)> onFail_;
    BuzzerSynth synth_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;  // the sink's, valid while its stream is open
    Clock::time_point nextFeed_;
    QElapsedTimer mutedClock_;
    std::int64_t mutedSamples_ = 0;  // skipped since mutedClock_ started
    qint64 silentFrames_ = 0;        // written since the synth fell idle
    qint64 silenceToClose_ = 0;
    qsizetype bufferBytes_ = 0;
    std::vector<std::int16_t> mono_;
    std::vector<std::int16_t> frames_;
    int channels_ = 1;
    bool muted_ = false;
    bool failed_ = false;
};

DeviceSoundOutput::DeviceSoundOutput() : thread_(QThread::create([this] { Run(); })) {
    thread_->setObjectName(QStringLiteral("sound"));
    // The thread starts once the event loop runs, after the window is up: a
    // second thread busy while the main one still sets up its session bus
    // link (which may fork a helper) is asking for trouble in the C library.
    QTimer::singleShot(0, this, [this] { thread_->start(); });
}

DeviceSoundOutput::~DeviceSoundOutput() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_->wait();
}

void DeviceSoundOutput::Play(const BuzzerSetting& setting) {
    Post([setting](SoundWorker& w) { w.Play(setting); });
}

void DeviceSoundOutput::SetMuted(bool muted) {
    Post([muted](SoundWorker& w) { w.SetMuted(muted); });
}

void DeviceSoundOutput::Post(Command command) {
    {
        const std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    wake_.notify_one();
}

void DeviceSoundOutput::Run() {
    SoundWorker worker([this](const QString& why) {
        QMetaObject::invokeMethod(
            this, [this, why] { emit Unavailable(why); }, Qt::QueuedConnection);
    });
    worker.Open();
    QAbstractEventDispatcher* const events = QThread::currentThread()->eventDispatcher();
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] { return quit_ || !commands_.empty(); };
        if (const std::optional<Clock::time_point> next = worker.NextFeed()) {
            wake_.wait_until(lock, *next, ready);
        } else {
            wake_.wait(lock, ready);
        }
        std::deque<Command> commands = std::exchange(commands_, {});
        const bool quit = quit_;
        lock.unlock();
        // The sink's own business (a failed stream, its tick) waits for us:
        // handled here, while awake anyway.
        if (events != nullptr) {
            events->processEvents(QEventLoop::AllEvents);
        }
        worker.Check();
        for (const Command& command : commands) {
            command(worker);
        }
        if (quit) {
            worker.Close();
            return;
        }
        worker.FeedIfDue();
        lock.lock();
    }
}

}  // namespace qv::tower
