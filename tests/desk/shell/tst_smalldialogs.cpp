// The company information and password dialogs on both back ends, and the
// option picker, folder chooser and file import box, headless.
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/shell/ChangepwdUnit.h"
#include "desk/shell/ChooseDirUnit.h"
#include "desk/shell/CompanyInfoUnit.h"
#include "desk/shell/FileImportUnit.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Drives the small dialogs through their child widgets, found by object name, and checks the
// message boxes, the login and company globals and the stored rows. The database tests first call
// connectDb, then signIn to fill the globals a real login would set, and then create the dialog;
// the option picker, folder chooser and import box need no database. Modal dialogs and file
// choosing are answered by handlers instead of a user. Since globals and handlers are shared by
// all tests, init signs out and cleanup removes forms, connection and file picker.
class TestSmallDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Works on the database of m_db and so must go first; cleanup resets the two in that order,
    // and the order of declaration gives the same on destruction.
    std::unique_ptr<TDataModule1> m_module;

    // Fetches the backend column of the running test itself, so each caller needs a _data method
    // with that column. It returns false instead of using QVERIFY, which would leave only this
    // helper; the caller's QVERIFY then ends the test. With upgrade false the tables stay as they
    // are before the schema upgrade.
    bool connectDb(bool upgrade = true)
    {
        QFETCH(int, backend);
        m_db = std::make_unique<TestDb>(DbBackend(backend));
        if (!m_db->ok())
            return false;
        m_module = m_db->connect();
        if (upgrade && !RunSchemaUpgrade(*DataModule1->DBOperate->GetConn(), QStringLiteral("admin")).completed)
            return false;
        return true;
    }
    // Sets the globals directly and does not check the password against the account, so the caller
    // must pass the one that is stored. The account must exist already, as its ID is read from the
    // table. CurUserPwd gets the hash, not the plain text. CurUserRules is left alone.
    static void signIn(const QString& name, const QString& password, int type)
    {
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select UserID from UserAccount where UserName = :n"), { { QStringLiteral("n"), name } });
        CurUserID = q->AsInteger(QStringLiteral("UserID"));
        q->Close();
        CurUserName = name;
        CurUserPwd = MD5Hex(password);
        CurUserType = type;
    }
    // Gives null when no child has both this name and this type, so a renamed widget crashes the
    // test at the call instead of failing a comparison.
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }

private slots:
    void init() { signOutUser(); }
    // The forms are deleted before the connection they may use; deleting a null pointer does
    // nothing. The file picker is cleared because fileImportBox installs one that refers to its
    // local variables.
    void cleanup()
    {
        delete CompanyInfoForm;
        delete ChangePwdFrm;
        delete ChoseOptionForm;
        m_module.reset();
        m_db.reset();
        TFileImportFrm::setFilePicker({});
    }

    void companyInformation_data() { TestDb::addBackendRows(); }
    void companyInformation()
    {
        QVERIFY(connectDb());
        signIn(QStringLiteral("admin"), QStringLiteral("admin"), 1);
        // Set in the globals only, not in the table, so the checks below prove that the dialog
        // takes name and telephone from there.
        MyCompanyName = QStringLiteral("本公司");
        MyCompanyTel = QStringLiteral("0755-1");
        // The empty strings provoke the fallback for prefix and footer, while the English name and
        // the line flag must come through from the row.
        DataModule1->DBOperate->ExecAnSql(QStringLiteral("update Companys set CompanyEngName = 'Our Co', "
                                                         "MysellSign = '', SELLFOOT = '', SELLDISPLINE = '1'"));
        ScriptedAnswerer boxes;
        TCompanyInfoForm dialog;
        dialog.Loadcompanyinfo();
        // The identity comes from the installation and cannot be typed into.
        QCOMPARE(child<QLineEdit>(&dialog, "edtCompanyName")->text(), QStringLiteral("本公司"));
        QCOMPARE(child<QLineEdit>(&dialog, "edtTel")->text(), QStringLiteral("0755-1"));
        for (const char* name :
            { "edtCompanyName", "edtWeb", "edtEmail", "edtAddress", "edtTel", "edtFax", "edtCompanyCode" })
            QVERIFY2(child<QLineEdit>(&dialog, name)->isReadOnly(), name);
        QVERIFY(!child<QLineEdit>(&dialog, "edtCompanyEngname")->isReadOnly());
        // Empty prefix and footer keep the current ones.
        QCOMPARE(child<QLineEdit>(&dialog, "edtsellsign")->text(), QStringLiteral("CK"));
        QCOMPARE(child<QLineEdit>(&dialog, "edtsellfoot")->text(), defaultSellFoot());
        QVERIFY(child<QCheckBox>(&dialog, "chkSellLine")->isChecked());
        // Loading fills the globals as well as the fields.
        QCOMPARE(MyCompanyEngName, QStringLiteral("Our Co"));
        QVERIFY(MySellDispLine);

        dialog.show();
        QVERIFY(child<QPushButton>(&dialog, "SaveBtn")->isEnabled());
        child<QLineEdit>(&dialog, "edtsellsign")->setText(QStringLiteral("XS"));
        // The apostrophe would end a string literal if the text were pasted into the statement; it
        // has to come back unchanged from the table.
        child<QLineEdit>(&dialog, "edtLinkman")->setText(QStringLiteral("张三's;"));
        child<QCheckBox>(&dialog, "chkSellLine")->setChecked(false);
        child<QPushButton>(&dialog, "SaveBtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存完成") });
        QCOMPARE(MySellSign, QStringLiteral("XS"));
        // The cleared check box reaches both the global and the row, where it is stored as the
        // text 0; loading read the text 1 as ticked.
        QVERIFY(!MySellDispLine);
        QCOMPARE(MyCompanyName, QStringLiteral("本公司"));
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select MysellSign, SELLDISPLINE, Linkman from Companys"));
        QCOMPARE(q->AsString(QStringLiteral("MysellSign")), QStringLiteral("XS"));
        QCOMPARE(q->AsString(QStringLiteral("SELLDISPLINE")), QStringLiteral("0"));
        QCOMPARE(q->AsString(QStringLiteral("Linkman")), QStringLiteral("张三's;"));
        q->Close();
        // Exactly one entry is expected: loading and showing the dialog must not write to the log.
        QCOMPARE(logTexts(), QStringList { QStringLiteral("修改公司信息") });
    }

    void companyInformationBeforeUpgrade_data() { TestDb::addBackendRows(); }
    void companyInformationBeforeUpgrade()
    {
        // A database whose upgrade has not run yet: loading works on the
        // columns there are; a save that cannot be stored says so.
        QVERIFY(connectDb(false));
        signIn(QStringLiteral("admin"), QStringLiteral("admin"), 1);
        ScriptedAnswerer boxes;
        TCompanyInfoForm dialog;
        dialog.Loadcompanyinfo();
        QCOMPARE(MySellSign, QStringLiteral("CK"));
        child<QLineEdit>(&dialog, "edtsellsign")->setText(QStringLiteral("XS"));
        child<QPushButton>(&dialog, "SaveBtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存失败") });
        // The prefix typed was XS, but the global keeps CK and nothing is logged, so a failed save
        // leaves the session as it was.
        QCOMPARE(MySellSign, QStringLiteral("CK"));
        QVERIFY(logTexts().isEmpty());
    }

    void companyRowMissing_data() { TestDb::addBackendRows(); }
    void companyRowMissing()
    {
        // The one company row was removed: saving stores it again instead
        // of reporting a save that changed nothing.
        QVERIFY(connectDb());
        signIn(QStringLiteral("admin"), QStringLiteral("admin"), 1);
        // ExecAnSql returns the number of rows affected; 1 proves that the row was there and is
        // now gone.
        QCOMPARE(DataModule1->DBOperate->ExecAnSql(QStringLiteral("delete from Companys")), 1);
        ScriptedAnswerer boxes;
        TCompanyInfoForm dialog;
        dialog.Loadcompanyinfo();
        QCOMPARE(child<QLineEdit>(&dialog, "edtCompanyEngname")->text(), QString());
        child<QLineEdit>(&dialog, "edtCompanyEngname")->setText(QStringLiteral("Our Co"));
        child<QLineEdit>(&dialog, "edtsellsign")->setText(QStringLiteral("XS"));
        child<QPushButton>(&dialog, "SaveBtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存完成") });
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select count(*) as n, max(CompanyEngName) as eng, max(MysellSign) as sign from Companys"));
        QCOMPARE(q->AsInteger(QStringLiteral("n")), 1);
        QCOMPARE(q->AsString(QStringLiteral("eng")), QStringLiteral("Our Co"));
        QCOMPARE(q->AsString(QStringLiteral("sign")), QStringLiteral("XS"));
        q->Close();
        // The next save updates that row.
        child<QLineEdit>(&dialog, "edtsellsign")->setText(QStringLiteral("YS"));
        child<QPushButton>(&dialog, "SaveBtn")->click();
        // Sets a column to itself, which changes no data but counts the rows: 1 means that the
        // second save did not insert another one.
        QCOMPARE(DataModule1->DBOperate->ExecAnSql(QStringLiteral("update Companys set Postcode = Postcode")), 1);
        // Loads from the table again, so that YS is shown to be stored and not merely left in the
        // global by the save.
        dialog.Loadcompanyinfo();
        QCOMPARE(MySellSign, QStringLiteral("YS"));
    }

    void companySaveNeedsItsPrivilege_data() { TestDb::addBackendRows(); }
    void companySaveNeedsItsPrivilege()
    {
        QVERIFY(connectDb());
        addAccount(QStringLiteral("clerk"), QStringLiteral("pw"));
        signIn(QStringLiteral("clerk"), QStringLiteral("pw"), 0);
        TCompanyInfoForm dialog;
        dialog.show();
        QVERIFY(!child<QPushButton>(&dialog, "SaveBtn")->isEnabled());
        // The key is the form's name followed by the button's name.
        CurUserRules = QStringList { QStringLiteral("CompanyInfoFormSaveBtn") };
        // Privileges are applied when the dialog is shown, so a changed rule takes effect only
        // after hiding and showing it again.
        dialog.hide();
        dialog.show();
        QVERIFY(child<QPushButton>(&dialog, "SaveBtn")->isEnabled());
    }

    void passwordChange_data() { TestDb::addBackendRows(); }
    void passwordChange()
    {
        // Changing a password works without the schema upgrade, so it is left out here.
        QVERIFY(connectDb(false));
        const int clerk = addAccount(QStringLiteral("clerk"), QStringLiteral("old"));
        signIn(QStringLiteral("clerk"), QStringLiteral("old"), 0);
        ScriptedAnswerer boxes;
        TChangePwdFrm dialog;
        // Prepares one attempt. Hiding first matters, because showing a visible dialog again would
        // not empty the fields. The recorded boxes are cleared last, so that texts() afterwards
        // holds only what this attempt brought up.
        auto fill = [&](const QString& o, const QString& n, const QString& c) {
            dialog.hide();
            dialog.show(); // empties the fields
            QVERIFY(child<QLineEdit>(&dialog, "pwdedt")->text().isEmpty());
            child<QLineEdit>(&dialog, "pwdedt")->setText(o);
            child<QLineEdit>(&dialog, "newpwdedt")->setText(n);
            child<QLineEdit>(&dialog, "Confirmpwdedt")->setText(c);
            boxes.clear();
        };
        // Reads the hash from the table each time, independently of CurUserPwd.
        auto stored = [&] {
            return DataModule1->DBOperate
                ->GetSomeThing(
                    QStringLiteral("UserAccount"), QStringLiteral("UserPwd"), QStringLiteral("UserID"), clerk)
                .toString();
        };
        // Every user may change the own password.
        dialog.show();
        // The clerk is an ordinary user and was given no rule here, unlike in
        // companySaveNeedsItsPrivilege, where the button stays disabled without one.
        QVERIFY(child<QPushButton>(&dialog, "Submitbtn")->isEnabled());

        struct Case {
            QString old, neu, confirm, message;
        };
        // Each row breaks one rule. The pair " n " and "n" differs only in blanks, so it shows
        // that the entries are not trimmed before they are compared. Two empty entries are equal
        // and must still be refused.
        const QList<Case> refused = {
            { QStringLiteral("bad"), QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("原密码不正确") },
            { QStringLiteral("old"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("两次密码必须相同") },
            { QStringLiteral("old"), QStringLiteral(" n "), QStringLiteral("n"), QStringLiteral("两次密码必须相同") },
            { QStringLiteral("old"), QString(), QString(), QStringLiteral("新密码不能为空") },
            // A character the password hash cannot hold.
            { QStringLiteral("old"), QStringLiteral("new한"), QStringLiteral("new한"),
                BLLAccount::PasswordError(QStringLiteral("new한")) },
        };
        // The last expected text comes from the account code itself; this makes sure that it
        // really objects to that password.
        QVERIFY(!refused.last().message.isEmpty());
        for (const Case& c : refused) {
            fill(c.old, c.neu, c.confirm);
            child<QPushButton>(&dialog, "Submitbtn")->click();
            QCOMPARE(boxes.texts(), QStringList { c.message });
            // A refused attempt must leave the old hash in the table, whatever the reason.
            QCOMPARE(stored(), MD5Hex(QStringLiteral("old")));
        }

        // Blanks at the ends are part of the password, as at the login.
        fill(QStringLiteral("old"), QStringLiteral(" new "), QStringLiteral(" new "));
        // Return in the confirmation field submits like the button.
        QTest::keyClick(child<QLineEdit>(&dialog, "Confirmpwdedt"), Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("密码修改成功") });
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("提示"));
        QCOMPARE(stored(), MD5Hex(QStringLiteral(" new ")));
        // The session's hash must follow the stored one, or it would go on holding the old
        // password until the next login.
        QCOMPARE(CurUserPwd, MD5Hex(QStringLiteral(" new ")));
        QCOMPARE(logTexts(), QStringList { QStringLiteral("修改密码成功") });

        // The second change asks for the password set by the first.
        fill(QStringLiteral("old"), QStringLiteral("x"), QStringLiteral("x"));
        child<QPushButton>(&dialog, "Submitbtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("原密码不正确") });
        fill(QStringLiteral(" new "), QStringLiteral("x"), QStringLiteral("x"));
        child<QPushButton>(&dialog, "Submitbtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("密码修改成功") });
        QCOMPARE(stored(), MD5Hex(QStringLiteral("x")));
    }

    void optionPicker()
    {
        TChoseOptionForm picker;
        QCOMPARE(picker.choseitem, -1);
        QStringList seen;
        int pick = 0;
        // Stands in for the modal loop. A negative pick closes the dialog, 0 presses OK without
        // touching the selection, and a positive pick selects that option first. The cast holds
        // because the option picker is the only dialog opened here.
        platform::setModalHandler([&](QDialog* dialog) {
            auto* p = static_cast<TChoseOptionForm*>(dialog);
            p->show();
            seen = p->options();
            if (pick < 0) {
                // QDialog turns a close into a reject only while it is visible, hence the show()
                // above; otherwise the accepted result of the round before could remain.
                p->close(); // the close icon
                return p->result();
            }
            if (pick > 0)
                p->selectOption(pick);
            child<QPushButton>(p, "btnsubmit")->click();
            return p->result();
        });
        // OK with the first option left selected chooses it.
        QCOMPARE(TChoseOptionForm::choose({ QStringLiteral("库存导入"), QStringLiteral("库存导出") }), 0);
        // The static choose() works on the instance created above, so its outcome can be read from
        // picker.
        QCOMPARE(picker.choseitem, 0);
        // A second caller sees only its own options.
        pick = 2;
        QCOMPARE(TChoseOptionForm::choose({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }), 2);
        // Three options replace the earlier two instead of being added to them.
        QCOMPARE(seen, (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        // The close icon gives Cancel; the chosen index stays.
        pick = -1;
        QCOMPARE(TChoseOptionForm::choose({ QStringLiteral("x") }), -1);
        // The index still holds the 2 of the earlier choice, so only the return value of choose()
        // tells a cancel from a choice.
        QCOMPARE(picker.choseitem, 2);
        // The handler refers to local variables and must not stay installed after they are gone.
        platform::setModalHandler({});
    }

    void folderChooser()
    {
        QTemporaryDir dir;
        // A folder name outside ASCII checks that the path survives selection unchanged.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("导出")));
        const QString folder = dir.filePath(QStringLiteral("导出"));
        TChooseDirform chooser;
        QCOMPARE(chooser.windowTitle(), QStringLiteral("文件夹选择"));
        chooser.selectFolder(folder);
        QCOMPARE(chooser.selectedFolder(), folder);
        child<QPushButton>(&chooser, "btn1")->click();
        // The class has a member of its own called result, the chosen path, which hides
        // QDialog::result(); the dialog code therefore needs the qualified call.
        QCOMPARE(chooser.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(chooser.result, folder);
        TChooseDirform other;
        child<QPushButton>(&other, "btn2")->click();
        QCOMPARE(other.QDialog::result(), int(QDialog::Rejected));
        // A cancelled chooser leaves the path empty, so a caller can test for that.
        QVERIFY(other.result.isEmpty());
    }

    void fileImportBox()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stock.csv"));
        // The file must really exist, because the import button checks for it; its content does
        // not matter here, so it stays empty.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ScriptedAnswerer boxes;
        TFileImportFrm box;
        QVERIFY(!child<QLineEdit>(&box, "FileEdit")->isEnabled()); // filled by browsing only
        child<QPushButton>(&box, "ImportBtn")->click();
        QVERIFY(boxes.shown().isEmpty()); // nothing chosen: nothing said
        // Replaces the file dialog, which would wait for a user, and returns the prepared path.
        TFileImportFrm::setFilePicker([&](QWidget*) { return file; });
        child<QPushButton>(&box, "BrowserBtn")->click();
        QCOMPARE(box.fileName(), file);
        child<QPushButton>(&box, "ImportBtn")->click();
        QVERIFY(boxes.shown().isEmpty());
        // The file vanishes between browsing and importing, and the warning below shows that its
        // existence is checked at the import click and not only when it is chosen.
        QVERIFY(QFile::remove(file));
        child<QPushButton>(&box, "ImportBtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("您要上传的文件不存在") });
        QCOMPARE(boxes.shown().first().icon, platform::MsgIcon::Warning);
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
