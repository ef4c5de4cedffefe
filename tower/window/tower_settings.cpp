#include "tower/window/tower_settings.h"

#include <QStandardPaths>

namespace qv::tower {

namespace {

QString settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/qvusb-virtual-tower/qvusb-virtual-tower.conf");
}

const QString kSoundKey = QStringLiteral("sound");
const QString kPositionKey = QStringLiteral("window/position");

}  // namespace

TowerSettings::TowerSettings() : settings_(settingsPath(), QSettings::IniFormat) {}

bool TowerSettings::soundOn() const {
    return settings_.value(kSoundKey, true).toBool();
}

void TowerSettings::setSoundOn(bool on) {
    settings_.setValue(kSoundKey, on);
    settings_.sync();
}

std::optional<QPoint> TowerSettings::windowPosition() const {
    const QVariant value = settings_.value(kPositionKey);
    if (!value.isValid() || !value.canConvert<QPoint>()) {
        return std::nullopt;
    }
    return value.toPoint();
}

void TowerSettings::setWindowPosition(QPoint position) {
    settings_.setValue(kPositionKey, position);
    settings_.sync();
}

}  // namespace qv::tower
