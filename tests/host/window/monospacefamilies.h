#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>
#include <QtTest>

namespace HostTest {

// The monospace families scripts/test installs (font_packages in scripts/common.sh): the tests
// that judge what the view paints run in each, chosen by name, whichever family fontconfig
// would give for "monospace".
inline const char *const MonospaceFamilies[] = {"DejaVu Sans Mono", "Noto Sans Mono", "Hack",
                                                "Liberation Mono"};

// A row for each family, in a column "family" the caller added.
inline void addFamilyRows(const char *name)
{
    for (const char *family : MonospaceFamilies)
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name),
                                                              QLatin1String(family))))
            << QString::fromLatin1(family);
}

// The family at the size of the system's fixed font; when it is not installed, why not in
// missing.
inline QFont monospaceFont(const QString &family, QString *missing)
{
    QFont font(family);
    font.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
    const QString found = QFontInfo(font).family();
    if (found != family)
        *missing = QStringLiteral("%1 is not installed (fontconfig gives %2)").arg(family, found);
    return font;
}

} // namespace HostTest
