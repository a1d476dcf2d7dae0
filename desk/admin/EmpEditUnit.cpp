// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_EmpEditUnit.h"

#include "desk/admin/EmpEditUnit.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QtDebug>

// Points to the first editor constructed; only that editor's destructor resets it, so a second
// instance never takes it over.
TEmpEditFrm* EmpEditFrm = nullptr;

namespace
{
void tell(QWidget* parent, const QString& text, platform::MsgIcon icon = platform::MsgIcon::None)
{
    platform::messageBox(parent, QStringLiteral("提示"), text, icon);
}

/// The caption of a privilege-bearing component; empty for any other.
QString captionOf(const QObject* component)
{
    // A component without the property gives an invalid variant. Text that is no number converts
    // to 0 with `ok` false, so it is dropped like a Tag of 0 or below.
    const QVariant tag = component->property("Tag");
    bool ok = false;
    if (!tag.isValid() || tag.toInt(&ok) <= 0 || !ok)
        return {};
    // Only plain buttons and panels count, not classes derived from them.
    if (component->metaObject() == &QPushButton::staticMetaObject)
        return static_cast<const QPushButton*>(component)->text().trimmed();
    if (component->metaObject() == &QGroupBox::staticMetaObject)
        return static_cast<const QGroupBox*>(component)->title().trimmed();
    return {};
}

// Walks the object tree below `screen` depth first and appends what it finds to `items`. `owner`
// changes with each level while `screen` stays the same, because keys and texts are built from the
// screen and not from the nearest container.
void collect(const QObject* owner, const QWidget* screen, QList<TRuleItem>& items)
{
    for (const QObject* child : owner->children()) {
        if (ScreenRules::isScreen(child))
            continue; // a screen inside this one keeps its own items
        const QString caption = captionOf(child);
        if (!caption.isEmpty()) {
            const QString formName = screen->objectName();
            TRuleItem item;
            item.CnName = caption.left(kRuleCaptionLength);
            // A button BtnModi on a screen named EmpManageFrm gets the key EmpManageFrmBtnModi, 19
            // characters. The key is made of object names, so renaming a form or a button in the
            // designer detaches the privileges stored under the old key.
            item.ItemName = formName + child->objectName();
            item.Text
                = (formName.compare(QLatin1String("mainform"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Molte主控台")
                                                                                         : screen->windowTitle())
                + QStringLiteral("--") + caption;
            if (item.ItemName.size() > kRuleKeyLength)
                qWarning().noquote() << "privilege key too long for the privilege table:" << item.ItemName;
            else
                items << item;
        }
        // The descent also goes through components that are items themselves, so a tagged group
        // box is listed beside the tagged buttons inside it.
        collect(child, screen, items);
    }
}
} // namespace

QList<TRuleItem> LoadRuleItems()
{
    QList<QWidget*> forms;
    for (const QString& name : screens::names()) {
        // The try block sits inside the loop, so a screen whose constructor throws loses only its
        // own privileges and the others are still listed.
        try {
            // Only screens that carry privileges: a plain window's Tags are
            // no privilege items.
            if (QWidget* screen = screens::instance(name);
                screen && ScreenRules::isScreen(screen) && !forms.contains(screen))
                forms << screen;
        } catch (const std::exception& e) {
            qWarning().noquote() << "screen" << name << "could not be created:" << exceptionMessage(e);
        }
    }
    // Screens that are no registered screen, such as the main window.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (ScreenRules::isScreen(window) && !forms.contains(window))
            forms << window;

    QList<TRuleItem> items;
    // Keys are compared in lower case and the first form that brings a key keeps it. tickStored()
    // relies on this: it ignores case too and stops at the first match.
    QSet<QString> keys;
    for (const QWidget* form : std::as_const(forms)) {
        QList<TRuleItem> own;
        collect(form, form, own);
        for (const TRuleItem& item : std::as_const(own))
            if (!keys.contains(item.ItemName.toLower())) {
                keys.insert(item.ItemName.toLower());
                items << item;
            }
    }
    // This compares character codes, not the order of a language, and items with equal texts come
    // out in no fixed order.
    std::sort(items.begin(), items.end(), [](const TRuleItem& a, const TRuleItem& b) { return a.Text < b.Text; });
    return items;
}

TEmpEditFrm::TEmpEditFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TEmpEditFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    ui->Rulelist->setWrapping(true);
    ui->Rulelist->setTextElideMode(Qt::ElideNone);
    ui->Rulelist->setMinimumHeight(260);
    // The filter sits on the viewport because its width, without frame and scroll bar, is what
    // fitRuleColumns() divides.
    ui->Rulelist->viewport()->installEventFilter(this);
    connect(ui->btnSave, &QPushButton::clicked, this, &TEmpEditFrm::btnSaveClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TEmpEditFrm::Button2Click);
    // The boxes are connected by clicked, which setChecked() does not emit. FormShow() can
    // therefore tick the administrator box for a stored account without TypeBoxClick() ticking
    // every privilege.
    connect(ui->chkadmin, &QCheckBox::clicked, this, &TEmpEditFrm::TypeBoxClick);
    connect(ui->chkquoteprice, &QCheckBox::clicked, this, &TEmpEditFrm::TypeBoxClick);
    // A closed editor keeps no account.
    connect(this, &QDialog::finished, this, [this] { oldaccount = TmodelAccount(); });
    if (!EmpEditFrm)
        EmpEditFrm = this;
}

TEmpEditFrm::~TEmpEditFrm()
{
    if (EmpEditFrm == this)
        EmpEditFrm = nullptr;
}

bool TEmpEditFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Rulelist->viewport() && event->type() == QEvent::Resize)
        fitRuleColumns();
    // The event is passed on, so the list still does its own layout for the new size.
    return TbaseDialog::eventFilter(watched, event);
}

// tickStored() and btnSaveClick() pair box i with entry i of DataCodes::all(). Changing the order
// here would store one privilege as another, and saving needs at least as many codes as there are
// boxes.
QList<QCheckBox*> TEmpEditFrm::dataBoxes() const
{
    // In the order of the data codes.
    return { ui->chkInprice, ui->chkPPrice, ui->chkmodiinprice, ui->chkmodipprice, ui->chksaleprice,
        ui->chkmodisaleprice, ui->chkdispcustomer, ui->chkdispprovider };
}

void TEmpEditFrm::fitRuleColumns()
{
    // Two columns when both hold their widest item whole, else one as wide
    // as that item (the list then scrolls sideways rather than cut a text).
    QListWidget* list = ui->Rulelist;
    // With a viewport 400 wide, half is 199: a widest item of 150 gives cells of 199 and two
    // columns, while one of 260 gives cells of 260 and a single column.
    const int half = list->viewport()->width() / 2 - 1;
    list->setGridSize(QSize(std::max(half, m_ruleWidth), list->fontMetrics().height() + 8));
}

void TEmpEditFrm::ClearRuleList()
{
    ui->Rulelist->clear();
}

void TEmpEditFrm::LoadRuleList()
{
    // Sorting is off while the items go in and get their data, so they are put in order once at
    // the end rather than at every change.
    ui->Rulelist->setSortingEnabled(false);
    for (const TRuleItem& rule : LoadRuleItems()) {
        auto* item = new QListWidgetItem(rule.Text, ui->Rulelist);
        // Without the selectable flag a click on an item leaves no selection; the check mark is
        // the only state an item carries.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(ItemNameRole, rule.ItemName);
        item->setData(CnNameRole, rule.CnName);
        item->setToolTip(rule.Text);
    }
    ui->Rulelist->setSortingEnabled(true);
    ui->Rulelist->sortItems();
    // Every item's whole text shows: the columns are as wide as the widest
    // item, and the list at least as wide as one such column.
    m_ruleWidth = 80;
    // The hint covers the check box and the text. A widest hint of 230 gives 242, and 80 is the
    // least width; starting from 80 on each load lets the columns shrink again.
    for (int i = 0; i < ui->Rulelist->count(); ++i)
        m_ruleWidth
            = std::max(m_ruleWidth, ui->Rulelist->sizeHintForIndex(ui->Rulelist->model()->index(i, 0)).width() + 12);
    // Room for the vertical scroll bar is included, so its appearance does not push the widest
    // item out of view.
    ui->Rulelist->setMinimumWidth(m_ruleWidth + 2 * ui->Rulelist->frameWidth()
        + ui->Rulelist->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    // The list may keep its size although its items changed, and then no resize event would come
    // to fit the columns.
    fitRuleColumns();
}

// EditType and `oldaccount` must be set before the editor is shown, since they are read here. One
// editor can serve many accounts in turn, so every field and box is reset before the stored values
// go in.
void TEmpEditFrm::FormShow()
{
    TbaseDialog::FormShow();
    ClearRuleList();
    LoadRuleList();
    for (QLineEdit* edit : { ui->edtusername, ui->edtpassword, ui->edtconfirmpassword, ui->edtrealname, ui->edttel })
        edit->clear();
    for (QCheckBox* box : dataBoxes())
        box->setChecked(false);
    ui->chkadmin->setChecked(false);
    ui->chkquoteprice->setChecked(false);
    if (EditType == 2) {
        // Any type above 0 ticks this box, not just the one chosenType() derives from it.
        ui->chkquoteprice->setChecked(oldaccount.UserType > 0);
        ui->chkadmin->setChecked(oldaccount.UserType == AccountValues::UserTypeAdmin);
        tickStored();
        ui->edtusername->setText(oldaccount.UserName);
        ui->edtrealname->setText(oldaccount.RealName);
        ui->edttel->setText(oldaccount.Tel);
    }
    // Only an administrator makes administrators.
    ui->chkadmin->setEnabled(CurUserType == AccountValues::UserTypeAdmin);
    TbaseDialog::FormShow();
}

void TEmpEditFrm::tickStored()
{
    // A stored key that matches no listed item ticks nothing, and the next save passes on only
    // what is ticked.
    for (const TmodelUserPrivilege& rule : BllUserPrivilege().GetUserPrivilege(oldaccount.UserID)) {
        for (int i = 0; i < ui->Rulelist->count(); ++i) {
            QListWidgetItem* item = ui->Rulelist->item(i);
            if (item->data(ItemNameRole).toString().compare(rule.ItemName, Qt::CaseInsensitive) == 0) {
                item->setCheckState(Qt::Checked);
                break;
            }
        }
    }
    const QList<QCheckBox*> boxes = dataBoxes();
    const QList<DataCodes::Entry>& codes = DataCodes::all();
    // The loop stops at the shorter of the two lists. The stored code is trimmed before the
    // comparison, so padding around it does not prevent a match.
    for (const TmodelDataPrivilege& rule : BllDataPrivilege().GetDataPrivilege(oldaccount.UserID))
        for (int i = 0; i < codes.size() && i < boxes.size(); ++i)
            if (codes[i].code == rule.DataCode.trimmed())
                boxes[i]->setChecked(true);
}

// The administrator box is tested first because TypeBoxClick() ticks the quote box along with it;
// in the other order an administrator would be saved as the lesser type.
int TEmpEditFrm::chosenType() const
{
    if (ui->chkadmin->isChecked())
        return AccountValues::UserTypeAdmin;
    if (ui->chkquoteprice->isChecked())
        return AccountValues::UserTypeOthersQuotes;
    return AccountValues::UserTypeNormal;
}

// Both type boxes lead here. While the administrator box is ticked, a click on the quote box is
// undone by ticking it again; clearing the administrator box leaves the privileges as they are.
void TEmpEditFrm::TypeBoxClick()
{
    if (!ui->chkadmin->isChecked())
        return;
    for (int i = 0; i < ui->Rulelist->count(); ++i)
        ui->Rulelist->item(i)->setCheckState(Qt::Checked);
    ui->chkquoteprice->setChecked(true);
}

void TEmpEditFrm::btnSaveClick()
{
    const QString name = ui->edtusername->text();
    if (name.trimmed().isEmpty()) {
        tell(this, QStringLiteral("请输入帐号"));
        ui->edtusername->setFocus();
        return;
    }
    // Passwords are taken as typed, never trimmed, as the login takes them.
    const QString password = ui->edtpassword->text();
    if (password != ui->edtconfirmpassword->text()) {
        tell(this, QStringLiteral("两次密码必须相同"));
        return;
    }
    const bool adding = EditType == 1;
    if (adding && password.isEmpty()) {
        tell(this, QStringLiteral("请输入密码"));
        ui->edtpassword->setFocus();
        return;
    }
    // An empty password gets this far only when modifying, where it means that the stored one
    // stays.
    if (!password.isEmpty()) {
        if (const QString refused = BLLAccount::PasswordError(password); !refused.isEmpty()) {
            tell(this, refused);
            ui->edtpassword->setFocus();
            return;
        }
    }
    const int type = chosenType();
    const bool isAdmin = CurUserType == AccountValues::UserTypeAdmin;
    // The disabled administrator box is not enough: it stays ticked for a stored administrator.
    // Someone who is no administrator can neither create one nor save any change to an existing
    // one.
    if (!isAdmin
        && (type == AccountValues::UserTypeAdmin || (!adding && oldaccount.UserType == AccountValues::UserTypeAdmin))) {
        tell(this, QStringLiteral("只有管理员才能设置管理员帐号"), platform::MsgIcon::Warning);
        return;
    }
    BLLAccount accounts;
    try {
        // The account's own ID is passed so that keeping its name does not count as a clash; a new
        // account has none yet and passes 0.
        if (accounts.NameTaken(name, adding ? 0 : oldaccount.UserID)) {
            tell(this, QStringLiteral("帐号已经存在"), platform::MsgIcon::Warning);
            return;
        }
        // This matters only when an active administrator loses that type. Its own ID is passed to
        // leave it out of the count, so 0 means that no other active administrator would remain.
        if (!adding && oldaccount.UserType == AccountValues::UserTypeAdmin && type != AccountValues::UserTypeAdmin
            && oldaccount.AccountStatus == AccountValues::StatusActive
            && accounts.ActiveAdminCount(oldaccount.UserID) == 0) {
            tell(this, QStringLiteral("这是最后一个管理员帐号，不能取消管理员"), platform::MsgIcon::Warning);
            return;
        }
    } catch (const std::exception&) {
        return; // the pool showed why
    }

    // Starting from `oldaccount` keeps what the editor has no field for, such as the creation time
    // and the status.
    TmodelAccount account = adding ? TmodelAccount() : oldaccount;
    account.UserName = name;
    account.UserType = type;
    account.RealName = ui->edtrealname->text();
    account.Tel = ui->edttel->text();
    if (adding) {
        account.UserID = 0;
        account.CreateTime = platform::now();
        account.OnlineStatus = 0;
        account.AccountStatus = AccountValues::StatusActive;
    }
    // An untouched password field leaves the digest copied from `oldaccount`; a typed password is
    // replaced by its MD5 digest in hexadecimal.
    if (!password.isEmpty())
        account.UserPwd = MD5Hex(password);

    // Both lists are built anew from the ticks and carry the account's ID, which is still 0 for a
    // new account at this point.
    QList<TmodelUserPrivilege> rules;
    for (int i = 0; i < ui->Rulelist->count(); ++i) {
        const QListWidgetItem* item = ui->Rulelist->item(i);
        if (item->checkState() == Qt::Checked)
            rules.append({ account.UserID, item->data(ItemNameRole).toString(), item->data(CnNameRole).toString() });
    }
    QList<TmodelDataPrivilege> dataRules;
    const QList<QCheckBox*> boxes = dataBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            dataRules.append({ account.UserID, DataCodes::all().at(i).code });

    // After a failure EditType, `oldaccount` and the input are unchanged, so another click repeats
    // the same add or modification.
    if (!accounts.SaveAccount(account, rules, dataRules)) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("保存失败"), platform::MsgIcon::Error);
        return;
    }
    // The next save in the same session compares against this copy for the name and administrator
    // checks.
    oldaccount = account;
    // The editor stays open on the stored account: a second save modifies
    // it instead of adding it again.
    EditType = 2;
    // With the fields empty, a second save leaves the password alone.
    ui->edtpassword->clear();
    ui->edtconfirmpassword->clear();
    // `adding` was fixed before EditType became 2, so a first save is still logged as an add, with
    // code 1 rather than 2.
    BllOperateLog().AddLog((adding ? QStringLiteral("添加帐号") : QStringLiteral("修改帐号")) + name, QString(),
        QString(), adding ? 1 : 2, 0);
    tell(this, QStringLiteral("保存成功"), platform::MsgIcon::Information);
}

void TEmpEditFrm::Button2Click()
{
    // Closing ends the dialog, and the finished handler then empties `oldaccount`.
    close();
}
