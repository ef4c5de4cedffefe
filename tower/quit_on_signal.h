// Turns SIGINT and SIGTERM into a normal application quit, so the tower
// removes its socket file on the way out.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

#include "common/unique_fd.h"

namespace qv::tower {

class QuitOnSignal : public QObject {
    Q_OBJECT

  public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

  private:
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qv::tower
