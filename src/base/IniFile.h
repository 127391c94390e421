#pragma once
// A plain INI file read and written one value at a time. Lines it does not change stay exactly
// as they were, other sections included.

#include <QString>

namespace tt::ini {

// The value of key in section; empty when the file, section or key is missing or unreadable.
QString readValue(const QString& path, const QString& section, const QString& key);

// Sets key in section, creating the file and the section as needed. False when the file cannot
// be written.
bool writeValue(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace tt::ini
