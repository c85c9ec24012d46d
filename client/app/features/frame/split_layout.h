#pragma once

#include <QtCore/QObject>

#include <memory>

namespace plix {
class Clock;
class Timer;
}

namespace plix::app {

// The list pane and the open conversation side by side on a wide window,
// or the tab screens alone with conversations opening on top of them.
class SplitLayout final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool split READ split NOTIFY changed)
    Q_PROPERTY(int listPaneWidth READ listPaneWidth NOTIFY changed)

public:
    static constexpr int kMinWidth = 740;
    static constexpr double kListPaneRatio = 0.38;
    static constexpr int kListPaneMin = 300;
    static constexpr int kListPaneMax = 430;
    static constexpr qint64 kSettleMs = 200;

    struct State {
        bool split = false;
        int listPaneWidth = 0; // 0 in the single layout
        bool operator==(const State &) const = default;
    };
    // The layout a window of this size asks for.
    static State resolve(int width, int height, bool enabled = true);

    // `clock` must outlive the layout.
    explicit SplitLayout(Clock &clock, QObject *parent = nullptr);
    ~SplitLayout() override;

    bool split() const { return state_.split; }
    int listPaneWidth() const { return state_.listPaneWidth; }
    const State &state() const { return state_; }

    // The first size is adopted at once; later layouts only once they held
    // for kSettleMs, so a resize back and forth does not flip the panes.
    Q_INVOKABLE void setWindowSize(int width, int height);
    // The launch settings' splitLayoutConfig.enabled.
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    void consider(State wanted);
    void adopt(State next);

    std::unique_ptr<Timer> settle_;
    State state_;
    State pending_;
    bool sized_ = false;
    bool enabled_ = true;
    int width_ = 0;
    int height_ = 0;
};

} // namespace plix::app
