#pragma once

// A local service with the demo data and plix-cli profiles signed in as its
// users, for the send tests: the conversation the users share, and the texts
// the service stored there, in conversation order.

#include "cli_process.h"

#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>

namespace plix::test {

class SendServiceHarness {
public:
    DevServerFixture server{{.seedDemo = true}};
    CliHarness cli;

    bool start() { return server.start(); }

    QStringList addresses() const {
        return {QStringLiteral("--api-origin"), server.origin().toString(), QStringLiteral("--ws-url"),
                server.origin().toString().replace(QStringLiteral("http:"), QStringLiteral("ws:")) + QStringLiteral("/ws")};
    }
    QString profileOf(const QString &user) const { return cli.home() + QStringLiteral("/profile-") + user; }
    QStringList argumentsFor(const QString &user, const QStringList &arguments) const {
        return addresses() + QStringList{QStringLiteral("--profile"), profileOf(user)} + arguments;
    }
    CliResult run(const QString &user, const QStringList &arguments, int timeoutMs = 60'000) const {
        return cli.run(argumentsFor(user, arguments), {}, timeoutMs);
    }
    bool login(const QString &user) {
        // One code per address a minute.
        server.advanceClock(61'000);
        return run(user, {QStringLiteral("login"), QStringLiteral("--email"), user + QStringLiteral("@plix.test"),
                          QStringLiteral("--code"), DevServerFixture::kFixedOtp})
                   .exitCode == 0;
    }

    // The group conversation of Ava & Ben, as Ava sees it.
    QString sharedConversation() {
        server.advanceClock(61'000);
        viewer_ = server.signIn(QStringLiteral("ava@plix.test"));
        const QJsonArray cards = server.get(QStringLiteral("/api/spaces"), viewer_.accessToken).data().toArray();
        for (const QJsonValue &card : cards) {
            const QJsonObject group = card[QStringLiteral("group")].toObject();
            if (group[QStringLiteral("title")].toString() == u"Ava & Ben")
                return group[QStringLiteral("conversationId")].toString();
        }
        return {};
    }

    // Every text of the conversation, oldest first.
    QStringList storedTexts(const QString &conversationId) {
        QStringList out;
        qint64 after = 0;
        for (;;) {
            const DevResponse page = server.get(QStringLiteral("/api/im/conversations/%1/messages?afterSeq=%2&limit=100")
                                                    .arg(conversationId)
                                                    .arg(after),
                                                viewer_.accessToken);
            const QJsonArray items = page.data()[QStringLiteral("items")].toArray();
            for (const QJsonValue &item : items) {
                out << item[QStringLiteral("displayPayload")][QStringLiteral("text")].toString();
                after = item[QStringLiteral("conversationSeq")].toInteger();
            }
            if (items.isEmpty() || !page.data()[QStringLiteral("hasMore")].toBool())
                return out;
        }
    }

private:
    SignedInUser viewer_;
};

} // namespace plix::test
