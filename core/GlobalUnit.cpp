/*
 * Defines the process-wide login and company variables and their start values. They are plain
 * globals without locking, so access must stay on one thread.
 */
#include "core/GlobalUnit.h"

#include <QSysInfo>

int CurUserID = 0;
QString CurUserName;
QString CurUserPwd;
QString MyCompanyCode;
QString MyCompanyName = QStringLiteral("公司名称");
QString MyCompanyEngName;
QString MyCompanyAddress;
QString MyCompanyTel;
QString MyCompanyFax;
QString MyCompanyEmail;
QString MyCompanyWeb;
QString MySellSign = QStringLiteral("CK");
// Shares its source with ResetLoginGlobals, so both give the same footer; the function reads no
// other global, which keeps this initializer independent of order.
QString MySellFoot = defaultSellFoot();
bool MySellDispLine = true;
QString MySellHetong;
int CurUserType = 0;
QStringList CurUserRules;
QStringList CurUserDataRules;
int VirtualQuantityType = 0;
int VirtualCostPriceType = 0;
int VirtualPPriceType = 0;
int VirtualQuantityAdd = 0;
int VirtualCostPriceAdd = 0;
int VirtualPPriceAdd = 0;

QString defaultSellFoot()
{
    return QStringLiteral("白 联：存根   红 联：收款单   黄 联：客户单");
}

void ResetLoginGlobals()
{
    // CurUserType, both privilege lists, MySellHetong and the Virtual values are not touched here
    // and keep what they hold.
    CurUserID = 0;
    CurUserName.clear();
    CurUserPwd.clear();
    MyCompanyName = QStringLiteral("公司名称");
    MyCompanyEngName.clear();
    MyCompanyCode.clear();
    MyCompanyAddress.clear();
    MyCompanyTel.clear();
    MyCompanyFax.clear();
    MyCompanyEmail.clear();
    MyCompanyWeb.clear();
    MySellSign = QStringLiteral("CK");
    MySellFoot = defaultSellFoot();
    MySellDispLine = true;
}

QString GetComputerNameStr()
{
    return QSysInfo::machineHostName().left(255);
}
