// Readable test failures: texts as text, link results by name. Every test
// that compares these includes this header, so one printer serves them all.
#pragma once

#include "model/link_result.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pravik {

inline void PrintTo(LinkResult result, std::ostream* os)
{
    switch (result) {
    case LinkFailed:
        *os << "LinkFailed";
        break;
    case LinkOk:
        *os << "LinkOk";
        break;
    case LinkNoResponse:
        *os << "LinkNoResponse";
        break;
    case LinkUnknownQuery:
        *os << "LinkUnknownQuery";
        break;
    case LinkTransmissionError:
        *os << "LinkTransmissionError";
        break;
    case LinkException:
        *os << "LinkException";
        break;
    default:
        *os << "LinkResult(" << int(result) << ')';
        break;
    }
}

}  // namespace pravik
