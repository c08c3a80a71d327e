#pragma once
// The send box. Qt lays out a paragraph as a whole, again at every edit and every blink of the
// cursor, so a pasted line of megabytes would stall the window. Text set or pasted into the box
// therefore never makes a block longer than MaxPieceLength characters (only typing can lengthen
// a piece, by what is typed): a longer line is held as consecutive blocks (pieces), and each
// piece after the first of a line carries a mark in its block format. The mark travels with the
// block through edits and undo; the box's text joins a marked block to the one before it without
// a line break, so what is sent, copied or checked is exactly the text that was set, typed or
// pasted.
//
// On screen a cut looks like a wrapped line. Backspace, Delete and the arrow keys step over a
// cut as if it were not there.

#include <QPlainTextEdit>
#include <QString>

#include <vector>

class TSendBox : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int MaxPieceLength = 1024;

    explicit TSendBox(QWidget* Parent = nullptr);

    // The box's whole text, lines separated by '\n', without the pieces' cuts. These hide
    // QPlainTextEdit's own, which would show every cut as a line break.
    QString toPlainText() const;
    void setPlainText(const QString& Text);

    // The selection as QTextCursor::selectedText() gives it (U+2029 between lines), without the
    // pieces' cuts.
    QString SelectedText() const;

protected:
    void insertFromMimeData(const QMimeData* Source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // Text's characters from document position From on, with the cuts in that stretch removed.
    QString WithoutCuts(const QString& Text, int From) const;
    // Inserts Text at the cursor as typed text (lines split at CR LF, CR, LF or U+2029), long
    // lines in pieces, as one edit.
    void InsertText(QTextCursor& Cursor, const QString& Text);
    // Moves the cursor over a cut it stands at, in the direction the key goes; true when it did.
    bool StepOverCut(const QKeyEvent* Event);
};

// Where a line of Text.size() characters is cut into pieces of at most MaxLength characters:
// after the last blank or tab of the second half of a piece where there is one, so that hex
// pairs and words stay whole on screen, never between the two halves of a surrogate pair.
std::vector<int> PieceCuts(const QString& Text, int MaxLength);
