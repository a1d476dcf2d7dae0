#pragma once

#include <QString>
#include <QStringList>

/// The mode an editing screen is opened in: add, modify or only view.
enum TOperType { OTAdd = 0, OTmodi = 1, OTLook = 2 };

// State of the logged-in user and of the own company, written by start-up
// and login and read by the business layer and the screens (main thread).
extern int CurUserID;
extern QString CurUserName;
extern QString CurUserPwd; // MD5 hex of the password
extern QString MyCompanyCode;
extern QString MyCompanyName;
extern QString MyCompanyEngName;
extern QString MyCompanyAddress;
extern QString MyCompanyTel;
extern QString MyCompanyFax;
extern QString MyCompanyEmail;
extern QString MyCompanyWeb;
extern QString MySellSign;
extern QString MySellFoot;
extern bool MySellDispLine;
extern QString MySellHetong;
extern int CurUserType; // 1 = administrator, passes every privilege test
extern QStringList CurUserRules;     // function-privilege keys: form name + component name
extern QStringList CurUserDataRules; // data-privilege codes "1001".."1006", "2001", "2002"
extern int VirtualQuantityType;
extern int VirtualCostPriceType;
extern int VirtualPPriceType;
extern int VirtualQuantityAdd;
extern int VirtualCostPriceAdd;
extern int VirtualPPriceAdd;

/// The sales-sheet footer the globals start with.
QString defaultSellFoot();

/// Puts the login globals back to their start values (program start, before
/// the first login).
void ResetLoginGlobals();

/// This computer's name, stored as the "IP" of logins and log rows (at most
/// 255 characters).
QString GetComputerNameStr();
