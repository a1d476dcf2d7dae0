// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_UpdateToICnetUnit.h"

#include "desk/upload/UpdateToICnetUnit.h"

TUpdate2ICnetForm* Update2ICnetForm = nullptr;

TUpdate2ICnetForm::TUpdate2ICnetForm(QWidget* parent)
    : TUploadSiteForm(UploadSite::Site::ICnet, parent)
    , ui(std::make_unique<Ui::TUpdate2ICnetForm>())
{
    ui->setupUi(this);
    setBrowserLayout(ui->browserLayout);
    if (!Update2ICnetForm)
        Update2ICnetForm = this;
}

TUpdate2ICnetForm::~TUpdate2ICnetForm()
{
    if (Update2ICnetForm == this)
        Update2ICnetForm = nullptr;
}
