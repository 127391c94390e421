#pragma once
// The admin command, callable from tests: arguments in, exit code out, text on stdout/stderr.

#include <QStringList>

namespace tt::admin {

int run(const QStringList& arguments);

}  // namespace tt::admin
