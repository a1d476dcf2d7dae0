#pragma once

#include <QString>

/// One granted function privilege, a row of table UserPrivilege: the key
/// is the form's name followed by the component's name (at most 31
/// characters); Cnname is the item's caption in the account editor.
struct TmodelUserPrivilege {
    int Userid = 0;
    QString ItemName;
    QString Cnname;
};

/// One granted data privilege, a row of table DataPrivilege: a four-digit
/// code (see DataCodes in the privilege business unit).
struct TmodelDataPrivilege {
    int Userid = 0;
    QString DataCode;
};
