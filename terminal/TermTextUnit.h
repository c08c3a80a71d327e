#pragma once
// Plain text out of the console: lines without escape sequences, with or without their times,
// and the search over the scrollback and the screen.

#include "TermEmulatorUnit.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Lines First to Last (inclusive) as UTF-8, one a line ("\n" after each); with times, each
// line starts with its time ("HH:MM:SS.mmm ", blanks where a line has none).
std::string TermLinesText(const TTermEmulator& Term, int64_t First, int64_t Last, bool WithTimes);
// The log's form of a line: "YYYY-MM-DD HH:MM:SS.mmm <text>".
std::string TermLogLine(const std::string& Text, int64_t TimeNs);

struct TTermFindQuery {
    QString Text;
    bool Regex = false;
    bool IgnoreCase = false;
};

struct TTermHit {
    int64_t Line = 0;
    int Start = 0; // in the line's characters (UTF-16 units of its text)
    int Length = 0;
};

// Every hit in the lines, in order. An empty or invalid query finds nothing; Error then says
// why for an invalid regular expression.
std::vector<TTermHit> TermFindAll(const TTermEmulator& Term, const TTermFindQuery& Query,
                                  QString* Error = nullptr);
// The hits of one line's text.
void TermFindInLine(const QString& Text, int64_t Line, const TTermFindQuery& Query,
                    std::vector<TTermHit>& Hits);
