#pragma once

#include <QApplication>

#include <functional>

namespace platform {

/// The application object. An exception that escapes an event handler is
/// caught here and handed to the installed handler instead of ending the
/// program; without a handler it is swallowed.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    using ExceptionHandler = std::function<void(const std::exception* error, const QString& trace)>;
    static void setExceptionHandler(ExceptionHandler handler);
    /// Passes an exception to the handler as the event loop would.
    static void handleException(const std::exception* error);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace platform
