#include "AdminCommand.h"

namespace tt::admin {

int run(const QStringList&) { return 0; }

}  // namespace tt::admin
