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

QString FirstFixedPitchFamily() {
    for (const QString& Family : QFontDatabase::families(QFontDatabase::Latin))
        if (QFontDatabase::isFixedPitch(Family) && !QFontDatabase::isPrivateFamily(Family))
            return Family;
    return {};
}

QFont RecvBoxFont(const QFont& InterfaceFont, const QFont& SystemFixedFont) {
    QFont Font = SystemFixedFont;
    // The family the system font resolves to: in a list of families a generic name such as
    // "monospace" is not looked up as an alias, and the list would start with the next one.
    const QFontInfo System(Font);
    QString Fixed = System.family();
    bool Replaced = false;
    if (!System.fixedPitch()) {
        const QString FixedPitch = FirstFixedPitchFamily();
        Replaced = !FixedPitch.isEmpty();
        if (Replaced)
            Fixed = FixedPitch;
    }
    const QString Chinese = ChineseFamilyOf(InterfaceFont);
    if (!Fixed.isEmpty() && !Chinese.isEmpty())
        Font.setFamilies({Fixed, Chinese});
    else if (Replaced)
        Font.setFamilies({Fixed});
    return Font;
}

QFont RecvBoxFont(const QFont& InterfaceFont) {
    return RecvBoxFont(InterfaceFont, QFontDatabase::systemFont(QFontDatabase::FixedFont));
}
