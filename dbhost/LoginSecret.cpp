#include "dbhost/LoginSecret.h"

#include "core/db/PgAsync.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>

namespace LoginSecret
{
namespace
{

/// Iteration counts beyond this are no secret the server made; refusing them
/// keeps a broken catalogue entry from stalling the service.
constexpr int kMaxIterations = 10'000'000;

/// PBKDF2 with HMAC-SHA-256 for one 32-byte block, as SCRAM uses it.
QByteArray saltedPassword(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < t.size(); ++k)
            t[k] = char(t[k] ^ u[k]);
    }
    return t;
}

QByteArray hmac(const QByteArray& key, const QByteArray& text)
{
    return QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256);
}

/// The byte forms a password may have been prepared to: as typed, and for
/// text beyond ASCII also as the clients' preparation (SASLprep) leaves the
/// common cases (spaces mapped, soft hyphens dropped, compatibility forms
/// folded).
QList<QByteArray> preparedForms(const QString& password)
{
    QList<QByteArray> forms { password.toUtf8() };
    const bool ascii = std::all_of(password.cbegin(), password.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        QString mapped;
        for (const QChar c : password) {
            if (c == QChar(0x00AD) || c == QChar(0x200B) || c == QChar(0xFEFF))
                continue;
            mapped += c.isSpace() ? QChar(' ') : c;
        }
        const QByteArray folded = mapped.normalized(QString::NormalizationForm_KC).toUtf8();
        if (!forms.contains(folded))
            forms << folded;
    }
    return forms;
}

} // namespace

QString make(const QSqlDatabase& db, const QString& user, const QString& password, QString* error)
{
    PGconn* conn = PgAsync::handle(db);
    if (!conn) {
        *error = QStringLiteral("no PostgreSQL connection to make the password secret on");
        return {};
    }
    char* secret
        = PQencryptPasswordConn(conn, password.toUtf8().constData(), user.toUtf8().constData(), "scram-sha-256");
    if (!secret) {
        *error = QStringLiteral("cannot make the password secret: %1")
                     .arg(QString::fromLocal8Bit(PQerrorMessage(conn)).trimmed());
        return {};
    }
    const QString result = QString::fromLatin1(secret);
    PQfreemem(secret);
    return result;
}

bool matches(const QString& secret, const QString& password)
{
    static const QRegularExpression form(
        QStringLiteral("^SCRAM-SHA-256\\$(\\d{1,9}):([A-Za-z0-9+/=]+)\\$([A-Za-z0-9+/=]+):([A-Za-z0-9+/=]+)$"));
    const QRegularExpressionMatch m = form.match(secret);
    if (!m.hasMatch())
        return false;
    const int iterations = m.captured(1).toInt();
    if (iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(m.captured(2).toLatin1());
    const QByteArray storedKey = QByteArray::fromBase64(m.captured(3).toLatin1());
    const QByteArray serverKey = QByteArray::fromBase64(m.captured(4).toLatin1());
    for (const QByteArray& prepared : preparedForms(password)) {
        const QByteArray salted = saltedPassword(prepared, salt, iterations);
        const QByteArray clientKey = hmac(salted, "Client Key");
        if (QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256) == storedKey
            && hmac(salted, "Server Key") == serverKey)
            return true;
    }
    return false;
}

} // namespace LoginSecret
