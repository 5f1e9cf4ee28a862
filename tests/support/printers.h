#pragma once

#include "ai/chat_types.h"

#include <QString>

#include <ostream>
#include <string>

// How GoogleTest prints the project's values in failure messages. Kept in one
// place: test files of one folder share an executable, and a printer defined
// in two of them would be defined twice.

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const ChatStreamEvent& e, std::ostream* os) {
    static const char* const kinds[] = {"text", "usage", "end", "error"};
    *os << kinds[static_cast<int>(e.kind)] << "(\"" << e.text.toStdString() << "\"";
    if (e.kind == ChatStreamEvent::Kind::usage) {
        *os << " in=" << (e.usage.promptTokens ? std::to_string(*e.usage.promptTokens) : "none")
            << " out=" << (e.usage.responseTokens ? std::to_string(*e.usage.responseTokens) : "none");
    }
    *os << ")";
}
