#pragma once
// The receive box's font.

#include <QFont>
#include <QString>

// The family Font draws Chinese text with: its own, or the fallback the font system picks for
// it. Empty when nothing on the system draws Chinese.
QString ChineseFamilyOf(const QFont& Font);

// The first installed family with Latin letters that Qt reports fixed-pitch, in the font
// database's order; empty when there is none.
QString FirstFixedPitchFamily();

// The receive box's font: the system's fixed font (SystemFixedFont) when Qt reports it
// fixed-pitch, else the same size in FirstFixedPitchFamily (fontconfig may list a monospaced
// font without its spacing, and Qt then lays it out as proportional), drawing Chinese with the
// family the interface (InterfaceFont) draws it with. Left to itself the font system gives a
// monospaced font the CJK collection's monospaced member: the same file opened and mapped a
// second time, for the same Chinese glyphs, and with many different characters on screen each
// mapping brings megabytes of the file into memory.
QFont RecvBoxFont(const QFont& InterfaceFont, const QFont& SystemFixedFont);
QFont RecvBoxFont(const QFont& InterfaceFont); // with the system's fixed font
