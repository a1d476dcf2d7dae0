#include "platform/Clock.h"
#include "tests/support/FixedClock.h"

#include <QFileInfo>
#include <QTest>
#include <QTimeZone>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void fixedClocksNest()
    {
        // A moment fixed inside another gives the outer one back when it
        // ends, and the last one gives back the system clock.
        const QDateTime outer(QDate(2026, 12, 17), QTime(10, 0));
        const QDateTime inner(QDate(2025, 6, 1), QTime(9, 0));
        {
            FixedClock a(outer);
            {
                FixedClock b(inner);
                QCOMPARE(platform::now(), inner);
            }
            QCOMPARE(platform::now(), outer);
        }
        QVERIFY(qAbs(platform::now().msecsTo(QDateTime::currentDateTime())) < 60000);
    }

    void keepLocalTimeZone()
    {
        // The zone seen before and after is the same one, for Qt and for
        // local date-times.
        const QByteArray before = qgetenv("TZ");
        qunsetenv("TZ");
        const QByteArray id = QTimeZone::systemTimeZoneId();
        const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0));
        const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0));
        const int winterOffset = winter.offsetFromUtc();
        const int summerOffset = summer.offsetFromUtc();

        platform::keepLocalTimeZone();
        if (QFileInfo::exists(QStringLiteral("/etc/localtime")))
            QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QCOMPARE(QTimeZone::systemTimeZoneId(), id);
        QCOMPARE(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(), winterOffset);
        QCOMPARE(QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc(), summerOffset);

        // A zone chosen by the user stays.
        qputenv("TZ", "Asia/Shanghai");
        platform::keepLocalTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));

        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
