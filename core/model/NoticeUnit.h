#pragma once

#include <QDateTime>
#include <QString>

/// One user-to-user notice of table `NoticeInfo`: kind 6 tells the receiver
/// that an inquiry was sent to them, kind 4 that their inquiry was answered.
/// `message` is the GUID of the inquiry the notice is about.
struct TModelNotice {
    QString noticeguid;
    QString title;
    QString message;
    QDateTime createtime;
    int receuserid = 0;
    int noticetype = 0;
};
