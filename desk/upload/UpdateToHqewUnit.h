#pragma once

#include "desk/upload/UploadSiteForm.h"

#include <memory>

namespace Ui
{
class TUpdate2HqewForm;
}

/// The upload to the second outside IC trading site: the upload text is
/// pasted into the text area of its batch-paste page.
class TUpdate2HqewForm : public TUploadSiteForm
{
    Q_OBJECT
public:
    explicit TUpdate2HqewForm(QWidget* parent = nullptr);
    ~TUpdate2HqewForm() override;

private:
    std::unique_ptr<Ui::TUpdate2HqewForm> ui;
};

extern TUpdate2HqewForm* Update2HqewForm;
