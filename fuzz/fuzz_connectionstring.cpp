// Connection strings: any text parses, and a value put into the template
// comes back unchanged whatever it holds (a password with ';' or '"' cannot
// add or change another key).
#include "core/db/ConnectionString.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ConnectionString::parse(text);

    const QMap<QString, QString> pairs
        = ConnectionString::parse(ConnectionString::fill(ConnectionString::templateText(),
            { { QStringLiteral("lindelpass"), text }, { QStringLiteral("lindelusername"), text } }));
    FUZZ_CHECK(pairs.value(QStringLiteral("password")) == text);
    FUZZ_CHECK(pairs.value(QStringLiteral("user id")) == text);
    FUZZ_CHECK(pairs.value(QStringLiteral("initial catalog")) == QStringLiteral("doVerud"));
    FUZZ_CHECK(pairs.value(QStringLiteral("data source")) == QStringLiteral("lindelservername"));
    return 0;
}
