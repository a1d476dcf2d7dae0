/*
 * Routes exceptions that leave an event handler to one process-wide handler kept in a
 * function-local static; notify() catches them and handleException() passes them on with a stack
 * trace.
 */
#include "platform/Application.h"

#include "platform/Backtrace.h"

namespace platform {
namespace {
Application::ExceptionHandler& handlerSlot()
{
    static Application::ExceptionHandler handler;
    return handler;
}
} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void Application::setExceptionHandler(ExceptionHandler handler)
{
    handlerSlot() = std::move(handler);
}

void Application::handleException(const std::exception* error)
{
    if (const auto& handler = handlerSlot()) {
        try {
            // Taken inside the catch, after the throwing frames have unwound, so the trace shows
            // the path to the catch.
            handler(error, stackTraceText());
        } catch (...) {
            // The last net must not throw itself.
        }
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handleException(&e);
    } catch (...) {
        handleException(nullptr);
    }
    // Reached only after an exception; the event then counts as not handled.
    return false;
}

} // namespace platform
