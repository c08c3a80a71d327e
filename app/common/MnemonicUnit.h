#pragma once
// Keys for the buttons of a window: Alt and a letter of the button's English caption clicks it
// (in either language, so a key learnt once holds), shown in its tooltip where it has none of
// its own.

#include <QChar>

#include <initializer_list>
#include <utility>

class QAbstractButton;

// Letter: an ASCII letter or digit; each button of a window takes its own.
void GiveMnemonic(QAbstractButton* Button, QChar Letter);
void GiveMnemonics(std::initializer_list<std::pair<QAbstractButton*, char>> Buttons);
