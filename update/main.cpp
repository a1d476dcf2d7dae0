#include <QApplication>

#include "platform/MessageBox.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("update"));
    if (QApplication::arguments().size() != 2) {
        platform::showMessage(QStringLiteral("用法: update <更新清单文件>"));
        return 1;
    }
    return 0;
}
