/*
 * Hashes a password as MD5 over the bytes that toAnsi gives and writes it as uppercase
 * hexadecimal.
 */
#include "md5.h"

#include "Ansi.h"

#include <QCryptographicHash>

namespace tt {

QString HashPassword(const QString& text) {
    const QByteArray digest = QCryptographicHash::hash(toAnsi(text), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex().toUpper());
}

}  // namespace tt
