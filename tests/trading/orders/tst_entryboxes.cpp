// The message boxes of the sales order screen open over the screen, real
// boxes on the offscreen desktop, on an administrator's desk and on a
// salesman's.
#include "core/GlobalUnit.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/orders/Order_AddSellUnit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{

struct SeenBox {
    QString text;
    QWidget* owner = nullptr;
    QRect frame;
};

/// Answers the next real box when it is up: what it said, whose window it
/// belongs to and where it stands.
void answerNextBox(QList<SeenBox>& seen, QMessageBox::StandardButton answer)
{
    QTimer::singleShot(0, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            answerNextBox(seen, answer);
            return;
        }
        (void)QTest::qWaitForWindowExposed(box);
        seen.append(
            { box->text(), box->parentWidget() ? box->parentWidget()->window() : nullptr, box->frameGeometry() });
        box->done(answer);
    });
}

} // namespace

class TestEntryBoxes : public QObject
{
    Q_OBJECT
private slots:
    void boxesOverTheEntry_data()
    {
        QTest::addColumn<int>("userType");
        QTest::newRow("administrator") << 1;
        QTest::newRow("salesman") << 0;
    }
    void boxesOverTheEntry()
    {
        QFETCH(int, userType);
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(2, QStringLiteral("user2"), userType);
        TOrder_AddSellForm::setPrinting({ [](TOrder_AddSellForm&, const TModelSellOrderEx&) {}, {}, {} });
        // The main window in front, as the desk has it.
        QWidget desk;
        desk.setGeometry(0, 0, 800, 600);
        desk.show();
        desk.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk));
        TOrder_AddSellForm entry;
        entry.opertype = OTAdd;
        entry.ClearAllData();
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        edit(&entry, "EdtCode")->setText(QStringLiteral("C01"));
        edit(&entry, "edtName")->setText(QStringLiteral("华强电子"));

        QList<SeenBox> seen;
        answerNextBox(seen, QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(&entry, "btnpreview"), Qt::LeftButton);
        answerNextBox(seen, QMessageBox::Cancel);
        QTest::mouseClick(child<QPushButton>(&entry, "BtnClose"), Qt::LeftButton);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].text, QStringLiteral("没有一条合规则的库存"));
        QCOMPARE(seen[1].text, QStringLiteral("确定要关闭吗？"));
        for (const SeenBox& box : seen) {
            QCOMPARE(box.owner, &entry);
            const QPoint off = box.frame.center() - entry.frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 4,
                qPrintable(QStringLiteral("%1 at %2,%3").arg(box.text).arg(box.frame.x()).arg(box.frame.y())));
        }
        TOrder_AddSellForm::setPrinting({});
    }
};

QTEST_MAIN(TestEntryBoxes)
#include "tst_entryboxes.moc"
