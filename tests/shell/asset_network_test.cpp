// The QML engine loading pages from the private scheme: asynchronous loads,
// sibling and folder components through qmldir, and refused code origins.
#include "shell/assets/asset_network.h"

#include "support/await.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::shell;

namespace plix::shell {
AssetTable fixtureAssets();
}

namespace {

class AssetNetworkTest : public ::testing::Test {
protected:
    // Both hooks go in before anything is loaded: the factory answers requests for the private
    // scheme, and the guard sees each URL before it is fetched.
    void SetUp() override {
        engine.setNetworkAccessManagerFactory(&factory);
        engine.addUrlInterceptor(&guard);
    }
    // The engine keeps only a pointer to the guard, so it is taken out before the fixture's
    // members go.
    void TearDown() override { engine.removeUrlInterceptor(&guard); }

    // Creates the component at `url` once it has loaded.
    std::unique_ptr<QObject> create(const QUrl &url, QStringList *errors = nullptr) {
        // The component loads in the background, so the wait ends when loading stops, whether it
        // succeeded or failed. Only a ready component is created; a failed one gives null, with
        // the reasons in errors.
        QQmlComponent component(&engine, url, QQmlComponent::Asynchronous);
        EXPECT_TRUE(plix::test::waitUntil([&] { return !component.isLoading(); }));
        if (errors) {
            for (const auto &e : component.errors())
                *errors << e.toString();
        }
        return std::unique_ptr<QObject>(component.isReady() ? component.create() : nullptr);
    }

    std::shared_ptr<const AssetStore> store =
        std::make_shared<AssetStore>(std::make_unique<EmbeddedAssetSource>(fixtureAssets()));
    AssetNetworkFactory factory{store};
    CodeOriginGuard guard;
    // Declared last so that it is destroyed first, while the factory and guard it points to still
    // exist.
    QQmlEngine engine;
};

TEST_F(AssetNetworkTest, LoadsPagesWithTheirComponents) {
    QStringList errors;
    auto page = create(assetUrl(u"/notes/page.qml"_s), &errors);
    ASSERT_TRUE(page) << errors.join(u'\n').toStdString();
    EXPECT_EQ(page->objectName(), u"notes page"_s);
    EXPECT_EQ(page->property("badgeCount").toInt(), 3);
    EXPECT_EQ(page->property("counterValue").toInt(), 7);
}

TEST_F(AssetNetworkTest, RoutedPathsServeTheirPage) {
    auto page = create(assetUrl(u"/settings/desktop-login"_s));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->objectName(), u"desktop login page"_s);
    // An unknown path that does not ask for a code file gets the root page, so create() succeeds
    // here.
    auto fallback = create(assetUrl(u"/no/such/screen"_s));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->objectName(), u"root page"_s);
}

TEST_F(AssetNetworkTest, MissingComponentIsAnErrorNotTheRootPage) {
    QStringList errors;
    // A name ending in .qml is a component lookup. Answering it with the root page would load the
    // wrong type under that name, so it has to fail with an error.
    EXPECT_FALSE(create(assetUrl(u"/Nowhere.qml"_s), &errors));
    EXPECT_FALSE(errors.isEmpty());
}

TEST_F(AssetNetworkTest, CodeFromOtherOriginsIsRefused) {
    QStringList errors;
    // A plain http address lies outside the private scheme, so the load must end in an error and
    // no object.
    EXPECT_FALSE(create(QUrl(u"http://127.0.0.1:9/page.qml"_s), &errors));
    EXPECT_FALSE(errors.isEmpty());
}

} // namespace
