#pragma once

#include "core/async/abort_signal.h"

#include <QtQml/QJSEngine>



namespace plix::app {

// The view-model of one screen. The screen asks its feature for it as it is
// built, passing itself and the route's parameters; the screen owns it and
// destroys it with itself. Work it starts takes lifetime(), which aborts
// then, and re-checks it after every co_await before touching the model.
class ScreenViewModel : public QObject {
    Q_OBJECT
public:
    explicit ScreenViewModel(QObject *screen = nullptr) : QObject(screen) {}
    ~ScreenViewModel() override { lifetime_.abort(); }

protected:
    AbortSignal lifetime() const { return lifetime_.signal(); }

private:
    AbortController lifetime_;
};

// Hands a new screen's view-model to the screen that asked for it.
template<typename Model>
Model *ownedByScreen(Model *model, QObject *screen) {
    model->setParent(screen);
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

} // namespace plix::app
