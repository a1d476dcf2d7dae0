// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_SetSellHetongUnit.h"

#include "trading/printing/SetSellHetongUnit.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/db/DBModal.h"
#include "platform/MessageBox.h"

TfrmSellHetongSet* frmSellHetongSet = nullptr;

namespace
{

const QString kItem = QStringLiteral("SellHeTong");

/// The memo shows lines ended by LF; the stored text ends them with CR LF.
QString storedForm(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

TfrmSellHetongSet::TfrmSellHetongSet(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmSellHetongSet>())
    , qry1(std::make_unique<DbQuery>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    connect(ui->btnsave, &QPushButton::clicked, this, &TfrmSellHetongSet::btnsaveClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    if (!frmSellHetongSet)
        frmSellHetongSet = this;
}

TfrmSellHetongSet::~TfrmSellHetongSet()
{
    if (frmSellHetongSet == this)
        frmSellHetongSet = nullptr;
}

void TfrmSellHetongSet::FormShow()
{
    TbaseDialog::FormShow();
    LoadSellHetong();
}

bool TfrmSellHetongSet::LoadSellHetong()
{
    ui->mmohetong->clear();
    if (!DataModule1 || !DataModule1->ADOConnection1)
        return false;
    qry1->setConnection(DataModule1->ADOConnection1);
    qry1->setSQL(QStringLiteral("select ItemContent from PrintSet where PrintItem = :item"));
    qry1->setParams({ { QStringLiteral("item"), kItem } });
    try {
        qry1->Open();
    } catch (const AppError& e) {
        platform::messageBox(this, QStringLiteral("错误"), e.message(), platform::MsgIcon::Error);
        return false;
    }
    qry1->First();
    if (!qry1->Eof()) {
        QString text = qry1->AsString(QStringLiteral("ItemContent"));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ui->mmohetong->setPlainText(text);
    }
    qry1->Close();
    MySellHetong = storedForm(ui->mmohetong->toPlainText());
    return true;
}

void TfrmSellHetongSet::btnsaveClick()
{
    const QString text = storedForm(ui->mmohetong->toPlainText());
    // Checked before anything is written: a text the column cannot hold
    // must not cost the stored one.
    if (text.size() > kMaxLength) {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("合同内容不能超过%1个字符，现有%2个字符").arg(kMaxLength).arg(text.size()),
            platform::MsgIcon::Warning);
        return;
    }
    bool saved = false;
    QString why;
    if (DataModule1 && DataModule1->ADOConnection1) {
        DbConnection& conn = *DataModule1->ADOConnection1;
        qry1->setConnection(&conn);
        try {
            // The old rows go and the new one comes in one transaction, so a
            // failed insert leaves the stored text in place.
            DbTransaction batch(conn);
            if (batch.active()) {
                qry1->setSQL(QStringLiteral("delete from PrintSet where PrintItem = :item"));
                qry1->setParams({ { QStringLiteral("item"), kItem } });
                qry1->ExecSQL();
                qry1->setSQL(QStringLiteral("insert into PrintSet (PrintItem, ItemContent) values (:item, :content)"));
                qry1->setParams({ { QStringLiteral("item"), kItem }, { QStringLiteral("content"), text } });
                saved = qry1->ExecSQL() == 1 && batch.commit();
            }
        } catch (const AppError& e) {
            why = e.message();
        }
    }
    if (!saved) {
        platform::messageBox(this, QStringLiteral("提示"),
            why.isEmpty() ? QStringLiteral("保存失败") : QStringLiteral("保存失败：") + why,
            platform::MsgIcon::Warning);
        return;
    }
    MySellHetong = text;
    accept();
}
