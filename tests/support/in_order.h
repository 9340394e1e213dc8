// "These appear in this order": for frames in a line log, requests in a
// request log, events a scripted operator recorded. Each expected item must
// come after the one before it; anything may lie between them.
#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pravik::testing {

// Each of `expected` occurs in `text`, each one starting after the start of
// the one before it.
inline ::testing::AssertionResult ContainsInOrder(const QString& text, const QStringList& expected)
{
    qsizetype at = -1;
    for (const QString& item : expected) {
        const qsizetype next = text.indexOf(item, at + 1);
        if (next < 0)
            return ::testing::AssertionFailure() << '"' << item.toStdString() << "\" is missing"
                                                 << (at < 0 ? "" : " after the ones before it") << " in:\n"
                                                 << text.toStdString();
        at = next;
    }
    return ::testing::AssertionSuccess();
}

// Each of `expected` is an element of `list`, each one after the one before it.
inline ::testing::AssertionResult ContainsInOrder(const QStringList& list, const QStringList& expected)
{
    qsizetype at = -1;
    for (const QString& item : expected) {
        const qsizetype next = list.indexOf(item, at + 1);
        if (next < 0)
            return ::testing::AssertionFailure() << '"' << item.toStdString() << "\" is missing"
                                                 << (at < 0 ? "" : " after the ones before it") << " in:\n"
                                                 << list.join(QLatin1Char('\n')).toStdString();
        at = next;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pravik::testing
