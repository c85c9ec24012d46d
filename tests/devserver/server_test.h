/*
 * Starts a separate service for each test from whatever options() the most derived fixture
 * returns, and holds it until the fixture is destroyed. The demo variant changes that one hook and
 * nothing else. Tests talk to the service through the shared server pointer and use findByField to
 * pick objects out of the JSON lists it returns.
 */
#pragma once

#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>
#include <gtest/gtest.h>

#include <memory>

namespace plix::test {

// A test with its own running service; subclasses choose the options.
class ServerTest : public ::testing::Test {
protected:
    virtual DevServerOptions options() const { return {}; }

    // A subclass with its own SetUp must call this one, or server stays null. A failed start is
    // fatal, so the test body does not run.
    void SetUp() override {
        server = std::make_unique<DevServerFixture>(options());
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    }

    std::unique_ptr<DevServerFixture> server;
};

// The same with the demo data.
class DemoServerTest : public ServerTest {
protected:
    DevServerOptions options() const override {
        DevServerOptions demo;
        demo.seedDemo = true;
        return demo;
    }
};

// Follows a dotted path into each item: "group.title" reads item.group.title. The first match
// wins, and no match gives an empty object, which callers test with isEmpty().
inline QJsonObject findByField(const QJsonArray &items, const QString &path, const QString &value) {
    const auto parts = path.split(QLatin1Char('.'));
    for (const auto &item : items) {
        QJsonValue current = item;
        for (const auto &part : parts)
            current = current.toObject().value(part);
        if (current.toString() == value)
            return item.toObject();
    }
    return {};
}

} // namespace plix::test
