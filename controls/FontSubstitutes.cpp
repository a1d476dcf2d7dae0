#include "FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

void installFontSubstitutes()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Song is a serif face: Noto Serif CJK first, the sans face where only
    // that one is installed.
    const QStringList song { QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC") };
    QStringList present;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : song)
        if (families.contains(family, Qt::CaseInsensitive))
            present << family;
    if (present.isEmpty())
        return;
    for (const QString& name : { QStringLiteral("宋体"), QStringLiteral("SimSun") })
        if (!QFontDatabase::hasFamily(name))
            QFont::insertSubstitutions(name, present);
}
