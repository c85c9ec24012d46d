#pragma once

#include <QtCore/QObject>

namespace plix {

// Whether the application is in the foreground: its main window shown and
// not minimised or hidden. The app layer implements it; core only listens.
class AppActivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isActive() const = 0;

signals:
    void activeChanged(bool active);
};

} // namespace plix
