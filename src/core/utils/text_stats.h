#pragma once

#include <QString>

// "<chars> chars · <words> words · <lines> lines" for the editor panes.
// Characters are UTF-16 code units; words are the pieces of the trimmed text
// between runs of ECMAScript white space; lines are the pieces between "\n"
// (0 for the empty text, and a trailing newline starts one more line).
QString formatTextStats(const QString& text);
