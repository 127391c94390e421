#pragma once
// The 8-bit code page of the program's byte-level texts (connection file, password digest):
// Windows-1251.

#include <QByteArray>
#include <QString>

namespace tt {

// Characters outside the code page become '?'; allEncodable, when given, tells whether any did.
QByteArray toAnsi(const QString& text, bool* allEncodable = nullptr);
QString fromAnsi(const QByteArray& bytes);

}  // namespace tt
