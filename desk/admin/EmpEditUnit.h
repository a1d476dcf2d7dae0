#pragma once

#include "core/model/AccountUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>
#include <QString>

#include <memory>

namespace Ui
{
class TEmpEditFrm;
}

class QCheckBox;

/// One function privilege the account editor offers: a privilege-bearing
/// button of one of the program's screens.
struct TRuleItem {
    QString CnName; // the button's caption
    QString ItemName; // the key: screen name + button name
    QString Text; // as the list shows it: screen caption + "--" + caption
};

/// Every function privilege of the program: the Tagged buttons of every
/// registered screen that carries privileges (a ScreenRules screen, created
/// when needed, so a screen registered later brings its items) and of every
/// other screen window that exists (the main window), sorted by their text. A screen's buttons are its own plain push
/// buttons and group boxes whose "Tag" is above 0 and whose caption is not
/// blank; another screen placed inside it keeps its own. Keys longer than
/// the privilege table holds are left out (they could not be stored).
QList<TRuleItem> LoadRuleItems();

/// Longest privilege key and caption the privilege table stores.
inline constexpr int kRuleKeyLength = 31;
inline constexpr int kRuleCaptionLength = 63;

/// The account editor: name, password, person, telephone and type of one
/// account with its function and data privileges. Shown modally by the
/// account list; EditType 1 adds, 2 modifies `oldaccount`.
class TEmpEditFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TEmpEditFrm(QWidget* parent = nullptr);
    ~TEmpEditFrm() override;

    /// Roles of a privilege list item: its key and its caption.
    static constexpr int ItemNameRole = Qt::UserRole;
    static constexpr int CnNameRole = Qt::UserRole + 1;

    int EditType = 1;
    /// The account being modified; after an add, the new account.
    TmodelAccount oldaccount;

    void FormShow() override;

    /// Empties the privilege list and fills it anew from the screens.
    void ClearRuleList();
    void LoadRuleList();

protected:
    /// Keeps the privilege list in two columns of half its width, each at
    /// least as wide as its widest item.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void btnSaveClick();
    void Button2Click();
    void TypeBoxClick();

private:
    void tickStored();
    [[nodiscard]] int chosenType() const;
    [[nodiscard]] QList<QCheckBox*> dataBoxes() const;
    void fitRuleColumns();

    std::unique_ptr<Ui::TEmpEditFrm> ui;
    int m_ruleWidth = 80; // the widest privilege item with its box
};

extern TEmpEditFrm* EmpEditFrm;
