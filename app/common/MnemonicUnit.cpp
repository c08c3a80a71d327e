#include "MnemonicUnit.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

// A shortcut of its own rather than the button's: a button's new caption (the language, "打开"
// and "关闭") would put its mnemonic, or none, in place of the key.
void GiveMnemonic(QAbstractButton* Button, QChar Letter) {
    const QKeySequence Keys(QStringLiteral("Alt+") + Letter.toUpper());
    auto* Shortcut = new QShortcut(Keys, Button);
    Shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(Shortcut, &QShortcut::activated, Button, [Button] {
        if (Button->isEnabled() && Button->isVisible())
            Button->animateClick();
    });
    if (Button->toolTip().isEmpty())
        Button->setToolTip(Keys.toString(QKeySequence::NativeText));
}

void GiveMnemonics(std::initializer_list<std::pair<QAbstractButton*, char>> Buttons) {
    for (const auto& [Button, Letter] : Buttons)
        GiveMnemonic(Button, QChar::fromLatin1(Letter));
}
