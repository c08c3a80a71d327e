#include "RecvFontUnit.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>

QString ChineseFamilyOf(const QFont& Font) {
    QTextLayout Layout(QStringLiteral("汉"), Font);
    Layout.beginLayout();
    Layout.createLine();
    Layout.endLayout();
    const QList<QGlyphRun> Runs = Layout.glyphRuns();
    return Runs.isEmpty() ? QString() : Runs.first().rawFont().familyName();
}

QFont RecvBoxFont(const QFont& InterfaceFont) {
    QFont Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The family the system font resolves to: in a list of families a generic name such as
    // "monospace" is not looked up as an alias, and the list would start with the next one.
    const QString Fixed = QFontInfo(Font).family();
    const QString Chinese = ChineseFamilyOf(InterfaceFont);
    if (!Fixed.isEmpty() && !Chinese.isEmpty())
        Font.setFamilies({Fixed, Chinese});
    return Font;
}
