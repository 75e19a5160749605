#pragma once
// The program's icon, for its windows and the tray: drawn in code, so the
// program carries no image files of its own for it.

#include <QIcon>

namespace rv {

QIcon appIcon();

}  // namespace rv
