// A tower server in the test's own process, on a socket of its own, with one
// raw client that has said hello and become the tower's client.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "link/tower_protocol.h"
#include "raw_client.h"
#include "tower/server/tower_server.h"

namespace qv::tests {

struct ServedTower {
    QTemporaryDir dir;
    tower::TowerServer server{tower::TowerLog(false)};
    std::optional<RawClient> client;

    // Fails the calling test when the tower cannot listen or the client is
    // not taken on.
    void Start() {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tower.sock"));
        QString error;
        ASSERT_TRUE(server.Listen(path, error)) << error.toStdString();
        client.emplace(path.toStdString());
        ASSERT_TRUE(client->Send(link::Request{link::Opcode::Hello, {}}));
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.HasClient(); }));
    }
};

}  // namespace qv::tests
