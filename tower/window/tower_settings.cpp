/*
 * Keeps two choices, sound and window position, in one INI file through a single QSettings object.
 * Each setter syncs at once, so a change doesn't wait for the object's destruction to be written.
 */
#include "tower/window/tower_settings.h"

#include <QStandardPaths>

namespace qv::tower {

namespace {

QString SettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/qvusb-virtual-tower/qvusb-virtual-tower.conf");
}

const QString kSoundKey = QStringLiteral("sound");
const QString kPositionKey = QStringLiteral("window/position");

}  // namespace

TowerSettings::TowerSettings() : settings_(SettingsPath(), QSettings::IniFormat) {}

bool TowerSettings::SoundOn() const {
    return settings_.value(kSoundKey, true).toBool();
}

void TowerSettings::SetSoundOn(bool on) {
    settings_.setValue(kSoundKey, on);
    settings_.sync();
}

std::optional<QPoint> TowerSettings::WindowPosition() const {
    const QVariant value = settings_.value(kPositionKey);
    // A missing or unconvertible value must not reach toPoint(), whose fallback (0, 0) would look
    // like a real saved position.
    if (!value.isValid() || !value.canConvert<QPoint>()) {
        return std::nullopt;
    }
    return value.toPoint();
}

void TowerSettings::SetWindowPosition(QPoint position) {
    settings_.setValue(kPositionKey, position);
    settings_.sync();
}

}  // namespace qv::tower
