#pragma once

#include <QtCore/QtGlobal>

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

namespace plix::app {

// One feature of the client: its stores and views, built in one constructor
// and torn down in one destructor (members in construction order, so each
// goes before what it uses). mount() starts what the feature runs, once,
// after every feature is built.
class Feature {
public:
    virtual ~Feature() = default;
    virtual void mount() {}
};

// The composition root's features in construction order. A feature finds the
// ones built before it with get(); they are destroyed in reverse order, so no
// feature outlives what it uses.
class FeatureSet {
public:
    FeatureSet() = default;
    ~FeatureSet() {
        while (!entries_.empty())
            entries_.pop_back();
    }
    FeatureSet(const FeatureSet &) = delete;
    FeatureSet &operator=(const FeatureSet &) = delete;

    template<std::derived_from<Feature> F, typename... Args>
    F &add(Args &&...args) {
        Q_ASSERT_X(!find<F>(), "FeatureSet", "one instance per feature");
        auto feature = std::make_unique<F>(std::forward<Args>(args)...);
        F &added = *feature;
        entries_.push_back({key<F>(), std::move(feature)});
        return added;
    }

    // A feature built earlier; asking for one that is not there is a wiring fault.
    template<std::derived_from<Feature> F>
    F &get() const {
        F *found = find<F>();
        Q_ASSERT_X(found, "FeatureSet", "feature asked for before it was built");
        return *found;
    }

    template<std::derived_from<Feature> F>
    F *find() const {
        for (const auto &entry : entries_) {
            if (entry.key == key<F>())
                return static_cast<F *>(entry.feature.get());
        }
        return nullptr;
    }

    void mountAll() {
        for (const auto &entry : entries_)
            entry.feature->mount();
    }

private:
    template<typename F>
    static const void *key() {
        static constexpr char tag = 0;
        return &tag;
    }

    struct Entry {
        const void *key;
        std::unique_ptr<Feature> feature;
    };
    std::vector<Entry> entries_;
};

} // namespace plix::app
