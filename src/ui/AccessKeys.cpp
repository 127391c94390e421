/*
 * Marks, strips and reads access letters in Qt captions, where '&' before a character marks it and
 * "&&" stands for one literal '&'.
 */
#include "AccessKeys.h"

namespace tt {

QString withAccessKey(const QString& caption, QChar letter) {
    QString escaped = caption;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    const QChar upper = letter.toUpper();
    // The caption's own '&' are doubled first and the scan skips each pair: "Fish & Chips" with
    // 'c' gives "Fish && &Chips".
    for (int i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) == QLatin1Char('&')) {
            ++i;  // an escaped '&' of the caption
            continue;
        }
        if (escaped.at(i).toUpper() == upper) {
            escaped.insert(i, QLatin1Char('&'));
            break;
        }
    }
    return escaped;
}

QString withoutAccessKey(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A lone '&' at the end marks nothing and is kept as text.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

QChar accessKey(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

}  // namespace tt
