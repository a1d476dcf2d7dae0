// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_UpdateToHqewUnit.h"

#include "desk/upload/UpdateToHqewUnit.h"

TUpdate2HqewForm* Update2HqewForm = nullptr;

TUpdate2HqewForm::TUpdate2HqewForm(QWidget* parent)
    : TUploadSiteForm(UploadSite::Site::Hqew, parent)
    , ui(std::make_unique<Ui::TUpdate2HqewForm>())
{
    ui->setupUi(this);
    setBrowserLayout(ui->browserLayout);
    if (!Update2HqewForm)
        Update2HqewForm = this;
}

TUpdate2HqewForm::~TUpdate2HqewForm()
{
    if (Update2HqewForm == this)
        Update2HqewForm = nullptr;
}
