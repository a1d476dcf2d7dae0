// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ChoseOptionUnit.h"

#include "desk/kit/ChoseOptionUnit.h"

#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QRadioButton>

TChoseOptionForm* ChoseOptionForm = nullptr;

TChoseOptionForm::TChoseOptionForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TChoseOptionForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(ui->btnsubmit, &QPushButton::clicked, this, &TChoseOptionForm::btnsubmitClick);
    FormCreate();
    // The first instance registers itself; later ones leave the pointer alone.
    if (!ChoseOptionForm)
        ChoseOptionForm = this;
}

TChoseOptionForm::~TChoseOptionForm()
{
    // Destroying an instance that is not the registered one leaves the pointer in place.
    if (ChoseOptionForm == this)
        ChoseOptionForm = nullptr;
}

void TChoseOptionForm::FormCreate()
{
    choseitem = -1;
}

void TChoseOptionForm::ClearOptions()
{
    // The loop runs over a copy of the list, since removeButton changes the group's own.
    const auto buttons = m_group->buttons();
    for (QAbstractButton* b : buttons) {
        m_group->removeButton(b);
        delete b;
    }
}

void TChoseOptionForm::addOption(const QString& text)
{
    auto* button = new QRadioButton(text, ui->rggroup);
    button->setObjectName(QStringLiteral("rggroupItem%1").arg(m_group->buttons().size()));
    // The size before adding becomes the id, so ids run 0, 1, 2 and match the caller's list. This
    // holds because options are removed all together, by ClearOptions.
    m_group->addButton(button, int(m_group->buttons().size()));
    ui->optionLayout->addWidget(button);
}

void TChoseOptionForm::addOptions(const QStringList& texts)
{
    for (const QString& t : texts)
        addOption(t);
}

QStringList TChoseOptionForm::options() const
{
    QStringList texts;
    for (QAbstractButton* b : m_group->buttons())
        texts << b->text();
    return texts;
}

int TChoseOptionForm::selectedIndex() const
{
    return m_group->checkedId();
}

void TChoseOptionForm::selectOption(int index)
{
    // An index without a button, such as 0 in an empty group, changes nothing.
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

void TChoseOptionForm::showEvent(QShowEvent* event)
{
    // Each show goes back to the first option, so a selectOption made before showing is lost.
    FormShow();
    QDialog::showEvent(event);
}

void TChoseOptionForm::FormShow()
{
    // With the first option selected, OK always chooses one.
    if (!m_group->buttons().isEmpty())
        selectOption(0);
}

void TChoseOptionForm::btnsubmitClick()
{
    // Set only on OK: after a cancel choseitem still holds the earlier choice, which is why choose
    // tests the dialog's result first.
    choseitem = selectedIndex();
    accept();
}

int TChoseOptionForm::choose(const QStringList& texts)
{
    // The constructor stores the new picker in ChoseOptionForm, so the pointer is set when it is
    // read below; later calls reuse the same picker.
    if (!ChoseOptionForm)
        new TChoseOptionForm;
    TChoseOptionForm* picker = ChoseOptionForm;
    picker->ClearOptions();
    picker->addOptions(texts);
    if (platform::showModal(picker) != QDialog::Accepted)
        return -1;
    return picker->choseitem;
}
