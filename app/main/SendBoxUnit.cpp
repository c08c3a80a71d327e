// The send box: long lines held in pieces, so that no huge paragraph is ever laid out.

#include "SendBoxUnit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Block format property: the block continues the line of the block before it.
constexpr int ContinuesLine = QTextFormat::UserProperty + 1;

bool IsCut(const QTextBlock& Block) {
    return Block.blockFormat().boolProperty(ContinuesLine);
}

QTextBlockFormat Marked(QTextBlockFormat Format, bool Continues) {
    Format.setProperty(ContinuesLine, Continues);
    return Format;
}

bool IsLineBreak(QChar C) {
    return C == u'\n' || C == u'\r' || C == QChar::ParagraphSeparator;
}

// Cuts every block from First to the one that holds End (which follows the cuts) that is longer
// than a piece.
void CutLongBlocks(QTextDocument* Document, QTextBlock Block, const QTextCursor& End) {
    while (Block.isValid() && Block.position() <= End.block().position()) {
        const QString Text = Block.text();
        if (Text.size() <= TSendBox::MaxPieceLength) {
            Block = Block.next();
            continue;
        }
        const std::vector<int> Cuts = PieceCuts(Text, TSendBox::MaxPieceLength);
        const QTextBlockFormat Format = Marked(Block.blockFormat(), true);
        QTextCursor Cursor(Document);
        int Shift = 0; // each cut adds one separator before the ones after it
        for (const int Cut : Cuts) {
            Cursor.setPosition(Block.position() + Cut + Shift);
            Cursor.insertBlock(Format);
            ++Shift;
        }
        Block = Cursor.block().next();
    }
}

} // namespace

std::vector<int> PieceCuts(const QString& Text, int MaxLength) {
    std::vector<int> Cuts;
    const int Size = static_cast<int>(Text.size());
    for (int Start = 0; Size - Start > MaxLength;) {
        int Cut = Start + MaxLength;
        for (int I = Cut - 1; I >= Start + MaxLength / 2; --I)
            if (Text.at(I) == u' ' || Text.at(I) == u'\t') {
                Cut = I + 1;
                break;
            }
        if (Cut < Size && Text.at(Cut).isLowSurrogate() && Text.at(Cut - 1).isHighSurrogate())
            --Cut;
        Cuts.push_back(Cut);
        Start = Cut;
    }
    return Cuts;
}

TSendBox::TSendBox(QWidget* Parent) : QPlainTextEdit(Parent) {}

QString TSendBox::WithoutCuts(const QString& Text, int From) const {
    const int To = From + static_cast<int>(Text.size());
    QString Joined;
    Joined.reserve(Text.size());
    int Copied = From; // document position up to which Text has been copied
    for (QTextBlock Block = document()->findBlock(From).next();
         Block.isValid() && Block.position() <= To; Block = Block.next()) {
        if (!IsCut(Block) || Block.position() <= From)
            continue;
        const int Separator = Block.position() - 1;
        Joined += QStringView(Text).mid(Copied - From, Separator - Copied);
        Copied = Separator + 1;
    }
    Joined += QStringView(Text).mid(Copied - From);
    return Joined;
}

QString TSendBox::toPlainText() const {
    return WithoutCuts(QPlainTextEdit::toPlainText(), 0);
}

QString TSendBox::SelectedText() const {
    const QTextCursor Cursor = textCursor();
    return WithoutCuts(Cursor.selectedText(), Cursor.selectionStart());
}

void TSendBox::setPlainText(const QString& Text) {
    QPlainTextEdit::setPlainText(QString());
    // As QPlainTextEdit::setPlainText: the new text cannot be undone, the cursor at the start.
    document()->setUndoRedoEnabled(false);
    QTextCursor Cursor(document());
    InsertText(Cursor, Text);
    document()->setUndoRedoEnabled(true);
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
}

void TSendBox::InsertText(QTextCursor& Cursor, const QString& Text) {
    Cursor.beginEditBlock();
    Cursor.removeSelectedText();
    const QTextBlock First = Cursor.block();
    // A line break ends the line: the block after it never continues the one before.
    const QTextBlockFormat NewLine = Marked(Cursor.blockFormat(), false);
    const int Size = static_cast<int>(Text.size());
    for (int Start = 0; Start <= Size;) {
        int End = Start;
        while (End < Size && !IsLineBreak(Text.at(End)))
            ++End;
        Cursor.insertText(Text.mid(Start, End - Start));
        if (End == Size)
            break;
        Cursor.insertBlock(NewLine);
        const bool CrLf = Text.at(End) == u'\r' && End + 1 < Size && Text.at(End + 1) == u'\n';
        Start = End + (CrLf ? 2 : 1);
    }
    // Cursor follows the separators the cuts insert before it.
    CutLongBlocks(document(), First, Cursor);
    Cursor.endEditBlock();
}

void TSendBox::insertFromMimeData(const QMimeData* Source) {
    if (!Source->hasText())
        return QPlainTextEdit::insertFromMimeData(Source);
    QTextCursor Cursor = textCursor();
    InsertText(Cursor, Source->text());
    setTextCursor(Cursor);
    ensureCursorVisible();
}

QMimeData* TSendBox::createMimeDataFromSelection() const {
    // As QPlainTextEdit copies: plain text, '\n' between lines, a no-break space as a blank.
    QString Text = SelectedText();
    for (QChar& C : Text)
        if (C == QChar::ParagraphSeparator || C == QChar::LineSeparator)
            C = u'\n';
        else if (C == QChar::Nbsp)
            C = u' ';
    auto* Data = new QMimeData;
    Data->setText(Text);
    return Data;
}

bool TSendBox::StepOverCut(const QKeyEvent* Event) {
    QTextCursor Cursor = textCursor();
    const QTextBlock Block = Cursor.block();
    const bool AtPieceStart = Cursor.atBlockStart() && IsCut(Block);
    const bool AtPieceEnd = Cursor.atBlockEnd() && Block.next().isValid() && IsCut(Block.next());
    const Qt::KeyboardModifiers Modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    const bool Plain = Modifiers == Qt::NoModifier;
    const bool Shifted = Modifiers == Qt::ShiftModifier;
    QTextCursor::MoveOperation Move;
    auto Mode = QTextCursor::MoveAnchor;
    if (Event->key() == Qt::Key_Backspace && (Plain || Shifted) && !Cursor.hasSelection() &&
        AtPieceStart)
        Move = QTextCursor::PreviousCharacter;
    else if (Event->key() == Qt::Key_Delete && Plain && !Cursor.hasSelection() && AtPieceEnd)
        Move = QTextCursor::NextCharacter;
    else if (Event->key() == Qt::Key_Left && (Plain || Shifted) && AtPieceStart &&
             (Shifted || !Cursor.hasSelection()))
        Move = QTextCursor::PreviousCharacter;
    else if (Event->key() == Qt::Key_Right && (Plain || Shifted) && AtPieceEnd &&
             (Shifted || !Cursor.hasSelection()))
        Move = QTextCursor::NextCharacter;
    else
        return false;
    if (Shifted && Event->key() != Qt::Key_Backspace)
        Mode = QTextCursor::KeepAnchor;
    Cursor.movePosition(Move, Mode);
    setTextCursor(Cursor);
    return true;
}

void TSendBox::keyPressEvent(QKeyEvent* Event) {
    // The key then acts on the character beyond the cut, as it would without one.
    StepOverCut(Event);
    QPlainTextEdit::keyPressEvent(Event);
}
