// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_UpdateToWeiKuUnit.h"

#include "desk/upload/UpdateToWeiKuUnit.h"

TUpdate2WeiKuForm* Update2WeiKuForm = nullptr;

TUpdate2WeiKuForm::TUpdate2WeiKuForm(QWidget* parent)
    : TUploadSiteForm(UploadSite::Site::WeiKu, parent)
    , ui(std::make_unique<Ui::TUpdate2WeiKuForm>())
{
    ui->setupUi(this);
    setBrowserLayout(ui->browserLayout);
    if (!Update2WeiKuForm)
        Update2WeiKuForm = this;
}

TUpdate2WeiKuForm::~TUpdate2WeiKuForm()
{
    if (Update2WeiKuForm == this)
        Update2WeiKuForm = nullptr;
}
