#include "ui/qt/window_timers.h"

#include <sys/timerfd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "ui/timer_order.h"

namespace qv::ui {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t Now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}

}  // namespace

WindowTimers::WindowTimers(std::function<void(int)> onTick)
    : onTick_(std::move(onTick)),
      fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      alive_(std::make_shared<bool>(true)) {
    if (!fd_.Valid()) {
        // Out of descriptors, say: a Qt timer to the millisecond still keeps
        // the beat, if a little later.
        qWarning("qvusb-demo: no precise timer for the window (errno %d)", errno);
        fallback_ = std::make_unique<QTimer>();
        fallback_->setSingleShot(true);
        fallback_->setTimerType(Qt::PreciseTimer);
        QObject::connect(fallback_.get(), &QTimer::timeout, [this] { OnWake(); });
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_.Get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnWake(); });
}

WindowTimers::~WindowTimers() {
    *alive_ = false;
}

WindowTimers::Timer* WindowTimers::Find(int id) {
    return const_cast<Timer*>(std::as_const(*this).Find(id));
}

const WindowTimers::Timer* WindowTimers::Find(int id) const {
    auto it =
        std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    return it == timers_.end() ? nullptr : &*it;
}

void WindowTimers::Start(int id, int periodMs) {
    Timer* t = Find(id);
    if (t == nullptr) {
        timers_.push_back(Timer{id, 0, 0, 0, false});
        t = &timers_.back();
    }
    t->periodNs = std::int64_t{std::max(periodMs, 1)} * kNsPerMs;
    // Within a tick, from when that tick was due: the beat of a chain of
    // timers does not depend on how late each link was handled.
    t->dueNs = (tickDueNs_ >= 0 ? tickDueNs_ : Now()) + t->periodNs;
    t->order = nextOrder_++;
    t->running = true;
    Arm();
}

void WindowTimers::Stop(int id) {
    if (Timer* t = Find(id); t != nullptr && t->running) {
        t->running = false;
        Arm();
    }
}

bool WindowTimers::IsRunning(int id) const {
    const Timer* t = Find(id);
    return t != nullptr && t->running;
}

void WindowTimers::OnWake() {
    std::uint64_t expirations = 0;
    while (fd_.Valid() && ::read(fd_.Get(), &expirations, sizeof expirations) < 0 &&
           errno == EINTR) {
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::int64_t now = Now();
    bool fired = false;
    while (Timer* next = EarliestDue(timers_, now, &Timer::dueNs)) {
        fired = true;
        const int id = next->id;
        const std::int64_t due = next->dueNs;
        next->dueNs += next->periodNs;
        if (next->dueNs <= now) {
            // Whole periods missed (the program was stopped, say): go on from
            // now rather than firing a burst of stale ticks.
            next->dueNs = now + next->periodNs;
        }
        next->order = nextOrder_++;
        // A nested event loop inside the handler still gets the later ticks.
        Arm();
        const std::int64_t outer = std::exchange(tickDueNs_, due);
        onTick_(id);
        if (!*alive) {
            return;  // the handler closed the window
        }
        tickDueNs_ = outer;
    }
    if (!fired) {
        // Woken with nothing due (the fallback timer rounds): the one-shot
        // wake is spent, so it is set again. After a tick it already is:
        // each tick re-arms before its handler, and the handler's own
        // starts and stops re-arm as they go.
        Arm();
    }
}

void WindowTimers::Arm() {
    std::int64_t earliest = -1;
    for (const Timer& t : timers_) {
        if (t.running && (earliest < 0 || t.dueNs < earliest)) {
            earliest = t.dueNs;
        }
    }
    if (fallback_ != nullptr) {
        fallback_->stop();
        if (earliest >= 0) {
            const std::int64_t waitNs = std::max<std::int64_t>(0, earliest - Now());
            fallback_->start(static_cast<int>((waitNs + kNsPerMs - 1) / kNsPerMs));
        }
        return;
    }
    itimerspec wake{};
    if (earliest >= 0) {
        // An absolute zero would disarm the timer; anything due is due now.
        earliest = std::max<std::int64_t>(earliest, 1);
        wake.it_value.tv_sec = static_cast<time_t>(earliest / kNsPerSecond);
        wake.it_value.tv_nsec = static_cast<long>(earliest % kNsPerSecond);
    }
    ::timerfd_settime(fd_.Get(), TFD_TIMER_ABSTIME, &wake, nullptr);
}

}  // namespace qv::ui
