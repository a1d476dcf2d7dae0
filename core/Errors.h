#pragma once

#include <QString>

#include <stdexcept>

/// The program's exception family. Business readers raise these to their
/// callers; the application's notify handler is the last net for any that
/// escape an event handler. `className()` is what error boxes show as the
/// exception's class.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    [[nodiscard]] virtual QString className() const { return QStringLiteral("AppError"); }

private:
    QString m_message;
};

/// A database statement, connection or transaction failed.
class DbError : public AppError {
public:
    using AppError::AppError;
    [[nodiscard]] QString className() const override { return QStringLiteral("DbError"); }
};

/// The message of any exception, for logs and boxes.
inline QString exceptionMessage(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const AppError*>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

/// The class name shown for an exception.
inline QString exceptionClassName(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const AppError*>(&e))
        return app->className();
    return QStringLiteral("std::exception");
}
