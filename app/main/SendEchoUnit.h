#pragma once
// The echo of a hexadecimal send: the send box's text cut into the pieces the user typed and
// joined with commas. Plain text in, plain text out: no widgets, no code-page conversion, so
// that it can be tested and fuzzed on its own.

#include <string>
#include <vector>

// Blanks, carriage returns and line feeds separate pieces (a run of them counts once, none at
// the ends makes a piece). A single or double quote opens a stretch that lasts until the same
// quote comes again, inside which nothing separates; the quotes stay in the piece. Bytes are
// examined one at a time: no GBK trail byte can be a separator or a quote.
std::vector<std::string> SplitSendPieces(const std::string& Text);

// Joins the pieces with ",". A piece holding a character with code 1 to 32, a comma or a
// double quote is written in double quotes, with each double quote inside it doubled.
std::string JoinSendPieces(const std::vector<std::string>& Pieces);

// JoinSendPieces(SplitSendPieces(Text)), in one pass over the text.
std::string SendEchoText(const std::string& Text);
