// The pictures a start of the program takes from the artwork cache, read
// again at the next start on another core while Qt connects to the display,
// so the window finds them in memory rather than waiting for the disk.
//
// What a start used is listed in the cache folder (one key per line) and the
// list is rewritten when it changes. A listed picture nobody asks for (the
// scale changed, the artwork did) is dropped when the start is over, and one
// that cannot be read is simply read, or drawn, the usual way.
#pragma once

#include <QByteArray>
#include <QImage>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ui/qt/startup/artwork_cache.h"

namespace qv::ui {

class ArtworkPrefetch {
  public:
    // Starts reading what the last start listed, and becomes the process's
    // prefetch (Current()) for its life.
    explicit ArtworkPrefetch(ArtworkCache cache = ArtworkCache());
    ~ArtworkPrefetch();
    ArtworkPrefetch(const ArtworkPrefetch&) = delete;
    ArtworkPrefetch& operator=(const ArtworkPrefetch&) = delete;

    static ArtworkPrefetch* Current();

    // Take() and Finish() are for the window's thread only.
    //
    // Notes `key` as used by this start. The picture under it if it was read
    // ahead, waiting while it is still being read; empty if it was not listed
    // or could not be read, or once the start is over.
    std::optional<QImage> Take(const QByteArray& key);
    // The start is over: stops reading, drops what nobody took and keeps the
    // list of what was used for the next start.
    void Finish();

  private:
    QString ListPath() const;
    std::vector<QByteArray> ReadList() const;
    void WriteList() const;
    void ReadAhead(const std::stop_token& stop);

    const ArtworkCache cache_;
    std::mutex mutex_;
    std::condition_variable progress_;
    std::vector<QByteArray> listed_;  // in the order the last start used them
    std::size_t done_ = 0;            // how many of listed_ were read (or failed)
    std::map<QByteArray, QImage> ready_;
    std::vector<QByteArray> used_;  // only on the window's thread
    bool finished_ = false;
    std::jthread reader_;
};

}  // namespace qv::ui
