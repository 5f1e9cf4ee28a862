#pragma once

#include "core/utils/result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// A command line as the user types it ("jq '.items[]'", "sed -e 's/a b/c/'")
// split into a program and its arguments with the quoting rules of a POSIX
// shell, and nothing else of a shell: no variables, no globbing, no command
// substitution, no pipes. `$(…)`, `;` and `*` are ordinary characters.
//   'text'   literal up to the next single quote
//   "text"   literal except that \" \\ \$ and \` stand for the character
//   \c       outside quotes: the character c itself
// Blanks (space, tab, line breaks) separate words; '' or "" is an empty word.
namespace command_words {

// The words, or "A quote is not closed." / "The line ends with a lone backslash."
Result<QStringList> split(QStringView line);

// The words written back so that split() gives them again: a word of safe
// characters stays as it is, any other is single-quoted.
QString join(const QStringList& words);

} // namespace command_words
