// Rendered artwork kept on disk between runs, in
// $XDG_CACHE_HOME/qvusb-demo/artwork: one file per picture, named by a digest
// of the artwork's content and the pixel size, holding the picture in the
// form it is painted from (premultiplied ARGB32, RGB888 or indexed; see
// CompactImage), and checked in full when read, so a stale, foreign or
// damaged file is never used (it is drawn again and replaced).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace qv::ui {

class ArtworkCache {
  public:
    // The folder from the environment; an empty one keeps nothing.
    ArtworkCache();
    explicit ArtworkCache(QString folder) : folder_(std::move(folder)) {}

    // A name for the picture of `source` drawn at `pixels` the `variant` way.
    static QByteArray Key(const QByteArray& source, QSize pixels, int variant);

    std::optional<QImage> Find(const QByteArray& key) const;
    // Best effort: a cache that cannot be written is only slower. Pictures in
    // other forms than the three above are not kept.
    void Store(const QByteArray& key, const QImage& image) const;

    const QString& Folder() const { return folder_; }

  private:
    QString PathOf(const QByteArray& key) const;

    QString folder_;
};

}  // namespace qv::ui
