#pragma once

#include "desk/upload/UploadSiteForm.h"

#include <memory>

namespace Ui
{
class TUpdate2WeiKuForm;
}

/// The upload to the third outside IC trading site: its batch links are
/// clicked and the upload text pasted into the text area they open.
class TUpdate2WeiKuForm : public TUploadSiteForm
{
    Q_OBJECT
public:
    explicit TUpdate2WeiKuForm(QWidget* parent = nullptr);
    ~TUpdate2WeiKuForm() override;

private:
    std::unique_ptr<Ui::TUpdate2WeiKuForm> ui;
};

extern TUpdate2WeiKuForm* Update2WeiKuForm;
