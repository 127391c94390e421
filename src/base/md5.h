#pragma once
// The password digest the client sends to the login procedure.

#include <QString>

namespace tt {

// MD5 of the text's Windows-1251 bytes, 32 uppercase hexadecimal digits.
QString HashPassword(const QString& text);

}  // namespace tt
