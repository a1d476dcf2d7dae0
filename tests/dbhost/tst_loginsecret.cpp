/*
 * Compares the answer of LoginSecret::matches with an expected bool for stored secrets in several
 * forms: SCRAM-SHA-256, md5, empty and malformed. Qt Test runs matches_data() first and then calls
 * matches() once per row, so a new case is just another row. The SCRAM texts were computed
 * beforehand, so a matching row shows agreement with fixed values and not merely with the code's
 * own output.
 */
#include "dbhost/LoginSecret.h"

#include <QTest>

// Telling whether the login's stored secret was made from a password: the
// service gives the login a changed password only when it was not.
class TestLoginSecret : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");

        const QString tarvo
            = QStringLiteral("SCRAM-SHA-256$4096:MDEyMzQ1Njc4OWFiY2RlZg==$AOJE1nMZTGM6mDjxW2uQSU66kLDgi2L6"
                             "SQGeSPjvhQk=:TdTLe/YbtKctvGJTzRZ8NRkJNyfMqyOc01G0swrmEHQ=");
        const QString latin1 = QStringLiteral("SCRAM-SHA-256$4096:c2FsdHNhbHRzYWx0c2FsdA==$4IT3DJiBX9XoYKveEK9vzyCdg2v/"
                                              "icueHsGBThZs/O8=:bOGhGPr+pve+0Ne2z+wzGbcvKsA8fY82WkHczIX4Y/4=");
        // Made from "a1", which the clients' preparation makes of "ª1".
        const QString folded = QStringLiteral("SCRAM-SHA-256$4096:c2FsdHNhbHRzYWx0c2FsdA==$/g7VTame+ot7QB/lKwCOeD3mmsbD"
                                              "EyJYeE/P/Ye7S5w=:pIS0tMmAOXl0hlcKGjiubNEY9xcEaF+ywkKYl/IHu9U=");
        QTest::newRow("same password") << tarvo << "tarvo" << true;
        QTest::newRow("another password") << tarvo << "tarvO" << false;
        QTest::newRow("empty password") << tarvo << "" << false;
        QTest::newRow("latin-1 password") << latin1 << QStringLiteral("pässwört") << true;
        QTest::newRow("compatibility form folded") << folded << QStringLiteral("ª1") << true;
        QTest::newRow("no stored password") << ""
                                            << "tarvo" << false;
        QTest::newRow("md5 form") << "md5a3556571e93b0d20722ba62be61e8c2d"
                                  << "tarvo" << false;
        QTest::newRow("broken text") << "SCRAM-SHA-256$x:y$z:w"
                                     << "tarvo" << false;
        // Only the iteration count differs from the first row, where the same password matches.
        // The expected false therefore comes from the count of 999999999 alone.
        QTest::newRow("absurd iteration count")
            << QString(tarvo).replace(QStringLiteral("$4096:"), QStringLiteral("$999999999:")) << "tarvo" << false;
    }

    void matches()
    {
        QFETCH(QString, secret);
        QFETCH(QString, password);
        // QTEST compares the result with the row's column of the given name, so "matches" has to
        // stay spelled as in addColumn.
        QTEST(LoginSecret::matches(secret, password), "matches");
    }
};

QTEST_GUILESS_MAIN(TestLoginSecret)
#include "tst_loginsecret.moc"
