/*
 * Turns console lines into text and finds query matches in them. TermLinesText joins a range of
 * lines, while both searches read line text and append TTermHit entries to a vector. TermFindAll
 * compiles a regular expression once and reuses it across the scrollback, whereas TermFindInLine
 * takes text the caller already holds and builds the pattern on each call. Both turn an empty
 * query away before FindPlain runs, which its loop depends on.
 */
#include "TermTextUnit.h"

#include "TrafficTextUnit.h"

#include <QRegularExpression>

std::string TermLinesText(const TTermEmulator& Term, int64_t First, int64_t Last, bool WithTimes) {
    std::string Text;
    // Out-of-range bounds are clamped, not refused: with 5 lines, -3 to 99 becomes 0 to 4. With no
    // lines Last becomes -1 and the result is empty.
    First = std::max<int64_t>(First, 0);
    Last = std::min<int64_t>(Last, Term.LineCount() - 1);
    for (int64_t Line = First; Line <= Last; ++Line) {
        if (WithTimes) {
            const int64_t Time = Term.LineTime(Line);
            // A time of 0 means the line has none; 12 blanks are as wide as "HH:MM:SS.mmm", so
            // texts stay aligned.
            Text += Time != 0 ? ClockText(Time) : std::string(12, ' ');
            Text += ' ';
        }
        Text += Term.LineText(Line);
        Text += '\n';
    }
    return Text;
}

std::string TermLogLine(const std::string& Text, int64_t TimeNs) {
    return DateTimeText(TimeNs) + " " + Text;
}

namespace {

void FindPlain(const QString& Text, int64_t Line, const TTermFindQuery& Query,
               std::vector<TTermHit>& Hits) {
    const Qt::CaseSensitivity Case = Query.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype From = 0;
    while ((From = Text.indexOf(Query.Text, From, Case)) >= 0) {
        Hits.push_back({Line, static_cast<int>(From), static_cast<int>(Query.Text.size())});
        // Hits don't overlap: "aa" in "aaaa" gives 0 and 2, not 1. An empty query would never
        // advance.
        From += Query.Text.size();
    }
}

void FindRegex(const QRegularExpression& Pattern, const QString& Text, int64_t Line,
               std::vector<TTermHit>& Hits) {
    auto Matches = Pattern.globalMatch(Text);
    while (Matches.hasNext()) {
        const QRegularExpressionMatch Match = Matches.next();
        // A pattern such as "a*" also matches nothing at all between characters; such hits have no
        // length to show.
        if (Match.capturedLength() > 0)
            Hits.push_back({Line, static_cast<int>(Match.capturedStart()),
                            static_cast<int>(Match.capturedLength())});
    }
}

QRegularExpression MakePattern(const TTermFindQuery& Query) {
    return QRegularExpression(Query.Text, Query.IgnoreCase
                                              ? QRegularExpression::CaseInsensitiveOption
                                              : QRegularExpression::NoPatternOption);
}

} // namespace

void TermFindInLine(const QString& Text, int64_t Line, const TTermFindQuery& Query,
                    std::vector<TTermHit>& Hits) {
    if (Query.Text.isEmpty())
        return;
    if (!Query.Regex) {
        FindPlain(Text, Line, Query, Hits);
        return;
    }
    const QRegularExpression Pattern = MakePattern(Query);
    if (Pattern.isValid())
        FindRegex(Pattern, Text, Line, Hits);
}

std::vector<TTermHit> TermFindAll(const TTermEmulator& Term, const TTermFindQuery& Query,
                                  QString* Error) {
    std::vector<TTermHit> Hits;
    if (Query.Text.isEmpty())
        return Hits;
    QRegularExpression Pattern;
    if (Query.Regex) {
        Pattern = MakePattern(Query);
        if (!Pattern.isValid()) {
            if (Error != nullptr)
                *Error = Pattern.errorString();
            return Hits;
        }
        Pattern.optimize();
    }
    for (int64_t Line = 0; Line < Term.LineCount(); ++Line) {
        const std::string Utf8 = Term.LineText(Line);
        if (Utf8.empty())
            continue;
        const QString Text = QString::fromUtf8(Utf8);
        if (Query.Regex)
            FindRegex(Pattern, Text, Line, Hits);
        else
            FindPlain(Text, Line, Query, Hits);
    }
    return Hits;
}
