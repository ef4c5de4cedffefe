#include "tower/sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <vector>

namespace qv::tower {

FileSoundOutput::FileSoundOutput(const QString& path)
    : file_(path.toStdString(), BuzzerSynth::kSampleRate) {
    clock_.start();
    keepUp_.setInterval(200);
    connect(&keepUp_, &QTimer::timeout, this, [this] {
        catchUp();
        keepUp();
    });
}

FileSoundOutput::~FileSoundOutput() {
    catchUp();
    file_.close();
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

void FileSoundOutput::catchUp() {
    const std::int64_t due = clock_.nsecsElapsed() / 1000 * BuzzerSynth::kSampleRate / 1'000'000;
    std::array<std::int16_t, 4096> block{};
    while (written_ < due) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(due - written_, static_cast<std::int64_t>(block.size())));
        synth_.render(std::span(block).first(n));
        file_.write(std::span<const std::int16_t>(block).first(n));
        written_ += static_cast<std::int64_t>(n);
    }
    if (!file_.ok() && !failed_) {
        failed_ = true;
        emit unavailable(tr("cannot write the sound file: %1").arg(error()));
    }
}

// While silence is all there is to write, no timer runs: the next command
// (or the end) fills the gap.
void FileSoundOutput::keepUp() {
    if (synth_.idle()) {
        keepUp_.stop();
    } else if (!keepUp_.isActive()) {
        keepUp_.start();
    }
}

namespace {

// How much the sound card holds ahead: a stop is heard this much later.
constexpr int kBufferMs = 120;
// How often the sound thread tops the card's buffer up while it plays. The
// amount written each time is what the card has room for, so the card's own
// clock sets the pace; this only has to come round well within kBufferMs.
constexpr int kFeedMs = 40;
// Silence is played this long before the stream is paused, so the fade-out
// and the card's buffer drain.
constexpr int kPauseAfterMs = 300;

}  // namespace

// Owns the audio sink; every call runs in the sound thread.
class SoundWorker final : public QObject {
  public:
    explicit SoundWorker(DeviceSoundOutput& owner) : owner_(owner), feed_(this) {
        feed_.setTimerType(Qt::PreciseTimer);
        feed_.setInterval(kFeedMs);
        connect(&feed_, &QTimer::timeout, this, &SoundWorker::feed);
    }

    void open() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            fail(QStringLiteral("no audio output device"));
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
                fail(QStringLiteral("the audio output takes no 16-bit samples"));
                return;
            }
        }
        synth_ = BuzzerSynth(format.sampleRate());
        synth_.setMuted(muted_);
        channels_ = format.channelCount();
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
            const QAudio::Error error = sink_->error();
            if (error == QAudio::OpenError || error == QAudio::FatalError ||
                error == QAudio::IOError) {
                fail(QStringLiteral("the audio system refused the stream"));
            }
        });
    }

    void play(const BuzzerSetting& setting) {
        synth_.play(setting);
        if (!sink_ || failed_ || synth_.idle()) {
            return;
        }
        if (io_ == nullptr) {
            io_ = sink_->start();
            if (io_ == nullptr) {
                fail(QStringLiteral("the audio system refused the stream"));
                return;
            }
        } else if (sink_->state() == QAudio::SuspendedState) {
            sink_->resume();
        }
        silentSince_.invalidate();
        feed();
        feed_.start();
    }

    void setMuted(bool muted) {
        muted_ = muted;
        synth_.setMuted(muted);
    }

    void close() {
        feed_.stop();
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
        }
        io_ = nullptr;
        sink_.reset();
    }

  private:
    // Fills what the card has room for, straight from the synth.
    void feed() {
        if (!sink_ || io_ == nullptr) {
            return;
        }
        const auto frames = static_cast<std::size_t>(sink_->bytesFree() / (2 * channels_));
        mono_.resize(frames);
        synth_.render(mono_);
        frames_.resize(frames * static_cast<std::size_t>(channels_));
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            frames_[i] = mono_[i / static_cast<std::size_t>(channels_)];
        }
        io_->write(reinterpret_cast<const char*>(frames_.data()),
                   static_cast<qint64>(frames_.size() * sizeof(std::int16_t)));
        if (!synth_.idle()) {
            silentSince_.invalidate();
        } else if (!silentSince_.isValid()) {
            silentSince_.start();
        } else if (silentSince_.elapsed() >= kPauseAfterMs) {
            // Nothing to play: no wake-ups until the next command.
            feed_.stop();
            sink_->suspend();
        }
    }

    void fail(const QString& why) {
        if (failed_) {
            return;
        }
        failed_ = true;
        feed_.stop();
        if (sink_) {
            sink_->disconnect(this);
        }
        QMetaObject::invokeMethod(
            &owner_, [owner = &owner_, why] { emit owner->unavailable(why); },
            Qt::QueuedConnection);
    }

    DeviceSoundOutput& owner_;
    BuzzerSynth synth_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;  // the sink's, valid while it is started
    // A child, so it moves to the sound thread with the worker.
    QTimer feed_;
    QElapsedTimer silentSince_;
    std::vector<std::int16_t> mono_;
    std::vector<std::int16_t> frames_;
    int channels_ = 1;
    bool muted_ = false;
    bool failed_ = false;
};

DeviceSoundOutput::DeviceSoundOutput() : worker_(new SoundWorker(*this)) {
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("sound"));
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->open(); }, Qt::QueuedConnection);
    // The thread starts once the event loop runs, after the window is up: a
    // second thread busy while the main one still sets up its session bus
    // link (which may fork a helper) is asking for trouble in the C library.
    QTimer::singleShot(0, this, [this] { thread_.start(); });
}

DeviceSoundOutput::~DeviceSoundOutput() {
    if (!thread_.isRunning()) {
        delete worker_;  // the thread never ran, so it never took the worker
        return;
    }
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { w->close(); }, Qt::QueuedConnection);
    thread_.quit();
    thread_.wait();
}

void DeviceSoundOutput::play(const BuzzerSetting& setting) {
    QMetaObject::invokeMethod(
        worker_, [w = worker_, setting] { w->play(setting); }, Qt::QueuedConnection);
}

void DeviceSoundOutput::setMuted(bool muted) {
    QMetaObject::invokeMethod(
        worker_, [w = worker_, muted] { w->setMuted(muted); }, Qt::QueuedConnection);
}

}  // namespace qv::tower
