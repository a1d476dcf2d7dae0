// Message boxes and modal dialogs as the desktop shows them: a box is wide
// enough for a sentence and its caption, boxes and dialogs open centred on
// the window they belong to, and the application's title is the caption of
// plain boxes without being appended to every window title.
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace
{
QPoint centreOf(const QWidget* w)
{
    return w->frameGeometry().center();
}

bool near(QPoint a, QPoint b)
{
    return (a - b).manhattanLength() <= 4;
}
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { platform::setModalHandler({}); }

    void boxSizeAndPlace_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("short text") << QStringLiteral("提示") << QStringLiteral("关键字不能为空");
        QTest::newRow("long caption") << QStringLiteral("一个很长的标题文字一个很长的标题文字一个很长的标题文字")
                                      << QStringLiteral("好");
    }
    void boxSizeAndPlace()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QWidget owner;
        owner.setGeometry(20, 20, 740, 540); // on the 800 × 600 test screen
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        auto* child = new QLabel(&owner); // boxes of a control belong to its window
        const auto box = platform::makeMessageBox(child, caption, text, platform::MsgIcon::Information);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        const int sentence = QFontMetrics(box->font()).averageCharWidth() * 40;
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption) + 160;
        QVERIFY2(box->width() >= sentence, qPrintable(QString::number(box->width())));
        QVERIFY2(box->width() >= std::min(title, 1000), qPrintable(QString::number(box->width())));
        QCOMPARE(box->windowTitle(), caption);
        QVERIFY2(near(centreOf(box.get()), centreOf(&owner)),
            qPrintable(QStringLiteral("%1,%2").arg(box->x()).arg(box->y())));
    }

    void boxesOfHiddenScreensOpenOnTheWindowInFront_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("control of an undocked screen") << true;
        QTest::newRow("no parent") << false;
    }
    void boxesOfHiddenScreensOpenOnTheWindowInFront()
    {
        QFETCH(bool, withParent);
        QWidget front;
        front.setGeometry(20, 20, 420, 320); // away from the screen's centre
        front.show();
        front.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        // A screen taken out of its tab and not shown: what its controls ask
        // belongs to the window the user works in.
        QWidget undocked;
        auto* control = new QLabel(&undocked);
        const auto box = platform::makeMessageBox(withParent ? control : nullptr, QStringLiteral("提示"),
            QStringLiteral("确定要关闭吗？"), platform::MsgIcon::Question);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->parentWidget() ? box->parentWidget()->window() : nullptr, &front);
        QVERIFY2(near(centreOf(box.get()), centreOf(&front)),
            qPrintable(QStringLiteral("%1,%2").arg(box->x()).arg(box->y())));
    }

    void modalDialogsOpenOnTheirOwner()
    {
        QWidget owner;
        owner.setGeometry(40, 30, 600, 450);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QPoint seen;
        platform::setModalHandler([&](QDialog* d) {
            seen = d->frameGeometry().center();
            return int(QDialog::Accepted);
        });

        // A dialog of the window.
        QDialog dialog(&owner);
        dialog.resize(300, 200);
        QCOMPARE(platform::showModal(&dialog), int(QDialog::Accepted));
        QVERIFY2(near(seen, centreOf(&owner)), qPrintable(QStringLiteral("%1,%2").arg(seen.x()).arg(seen.y())));

        // A dialog of the application (the program's long-lived screens):
        // on the window that is active, its size settled from its layout.
        QDialog screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* label = new QLabel(QStringLiteral("内容"), &screen);
        label->setMinimumSize(250, 120);
        layout->addWidget(label);
        platform::showModal(&screen);
        QVERIFY(screen.width() >= 250);
        QVERIFY2(near(seen, centreOf(&owner)), qPrintable(QStringLiteral("%1,%2").arg(seen.x()).arg(seen.y())));

        // Moved to another place, it opens on its owner again.
        owner.move(150, 100);
        QApplication::processEvents();
        platform::showModal(&dialog);
        QVERIFY(near(seen, centreOf(&owner)));
        // Never off the screen.
        owner.move(500, 100);
        QApplication::processEvents();
        platform::showModal(&dialog);
        QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    }

    void applicationTitle()
    {
        QApplication::setApplicationName(QStringLiteral("stockdesk"));
        platform::setApplicationTitle(QStringLiteral("MolteIC商务管理"));
        QCOMPARE(platform::applicationTitle(), QStringLiteral("MolteIC商务管理"));
        // Not Qt's display name: the desktop would append it to every title.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("stockdesk"));
        QString caption;
        platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
            caption = r.caption;
            return QMessageBox::Ok;
        });
        platform::showMessage(QStringLiteral("配置文件不存在!"));
        platform::setMessageBoxHandler({});
        QCOMPARE(caption, QStringLiteral("MolteIC商务管理"));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
