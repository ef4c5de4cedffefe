/*
 * Loads the pictures named in a saved list on a second thread, before they are asked for.
 * ReadAhead goes through listed_ in order and puts what it finds into ready_; Take waits for its
 * picture, hands it out and notes the key in used_. Finish ends this and saves used_ as the next
 * list. The mutex guards what both threads change: ready_, done_ and finished_.
 */
#include "ui/qt/startup/artwork_prefetch.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace qv::ui {

namespace {

constexpr qsizetype kKeyHexLength = 40;
// More than any window of the program shows; a longer list is not ours.
constexpr std::size_t kMostListed = 64;

ArtworkPrefetch* current = nullptr;

}  // namespace

ArtworkPrefetch::ArtworkPrefetch(ArtworkCache cache)
    : cache_(std::move(cache)),
      listed_(ReadList()),
      reader_([this](const std::stop_token& stop) { ReadAhead(stop); }) {
    current = this;
}

ArtworkPrefetch::~ArtworkPrefetch() {
    reader_.request_stop();
    // Leaves the pointer alone if a later instance has taken it over.
    if (current == this) {
        current = nullptr;
    }
}

ArtworkPrefetch* ArtworkPrefetch::Current() {
    return current;
}

QString ArtworkPrefetch::ListPath() const {
    return cache_.Folder().isEmpty() ? QString() : cache_.Folder() + QStringLiteral("/startup");
}

std::vector<QByteArray> ArtworkPrefetch::ReadList() const {
    std::vector<QByteArray> keys;
    QFile file(ListPath());
    if (ListPath().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return keys;
    }
    const QByteArray text = file.read((kKeyHexLength + 1) * static_cast<qsizetype>(kMostListed));
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray key = QByteArray::fromHex(line);
        // fromHex skips characters that are not hex digits, so only converting back shows that the
        // line was clean. The empty piece after the last newline fails on length.
        if (line.size() != kKeyHexLength || key.toHex() != line.toLower()) {
            continue;  // not a key: ignored, as the whole list is a hint
        }
        keys.push_back(key);
    }
    return keys;
}

void ArtworkPrefetch::WriteList() const {
    QSaveFile file(ListPath());
    if (ListPath().isEmpty() || !file.open(QIODevice::WriteOnly)) {
        return;  // the next start is only slower
    }
    for (const QByteArray& key : used_) {
        file.write(key.toHex() + '\n');
    }
    file.commit();
}

void ArtworkPrefetch::ReadAhead(const std::stop_token& stop) {
    for (const QByteArray& key : listed_) {
        if (stop.stop_requested()) {
            return;
        }
        std::optional<QImage> image = cache_.Find(key);
        const std::scoped_lock lock(mutex_);
        if (image && !finished_) {
            ready_.insert_or_assign(key, std::move(*image));
        }
        // Counts pictures that were not found too, or a Take waiting for one would never wake.
        ++done_;
        progress_.notify_all();
    }
}

std::optional<QImage> ArtworkPrefetch::Take(const QByteArray& key) {
    std::unique_lock lock(mutex_);
    if (finished_) {
        return std::nullopt;
    }
    if (used_.size() < kMostListed && std::find(used_.begin(), used_.end(), key) == used_.end()) {
        used_.push_back(key);
    }
    const auto at = std::find(listed_.begin(), listed_.end(), key);
    if (at == listed_.end()) {
        return std::nullopt;
    }
    // Keys are handled in list order, so the one at index 2 is settled once done_ reaches 3.
    const auto needed = static_cast<std::size_t>(at - listed_.begin()) + 1;
    progress_.wait(lock, [&] { return done_ >= needed || finished_; });
    const auto found = ready_.find(key);
    if (found == ready_.end()) {
        return std::nullopt;
    }
    QImage image = std::move(found->second);
    ready_.erase(found);
    return image;
}

void ArtworkPrefetch::Finish() {
    reader_.request_stop();
    {
        const std::scoped_lock lock(mutex_);
        if (finished_) {
            return;
        }
        finished_ = true;
        ready_.clear();
    }
    progress_.notify_all();
    // Take no longer touches used_ once finished_ is set, so no lock is held here. A change of
    // order alone also rewrites the list.
    if (used_ != listed_) {
        WriteList();
    }
}

}  // namespace qv::ui
