#pragma once

#include "desk/upload/UploadSiteForm.h"

#include <memory>

namespace Ui
{
class TUpdate2ICnetForm;
}

/// The upload to the first outside IC trading site: the program moves from
/// the site's main area to its add-stock page and fills the rows into the
/// page's input lines.
class TUpdate2ICnetForm : public TUploadSiteForm
{
    Q_OBJECT
public:
    explicit TUpdate2ICnetForm(QWidget* parent = nullptr);
    ~TUpdate2ICnetForm() override;

private:
    std::unique_ptr<Ui::TUpdate2ICnetForm> ui;
};

extern TUpdate2ICnetForm* Update2ICnetForm;
