#pragma once
// The bad-input corpus: texts that break statements, markup, calendars or templates when they are
// not escaped for their place, and texts at the edges of what a column holds.

#include <QStringList>

namespace tt::test {

QStringList hostileTexts();
// The same as names a clerk can store (a group's, a teacher's, an auditory's): no NUL, which
// PostgreSQL refuses in text, and at most length characters.
QStringList hostileNames(int length);

}  // namespace tt::test
