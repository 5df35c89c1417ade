// The icons of the object windows (the information window, its picture window): small pictures drawn by the
// program for the icons of tools/objectinfo.h (objecticon), registered with the program's named pictures under
// objecticonname (widgets/bitmaps.h).
#pragma once

#include <QIcon>

#include "core/base/object.h"

// Registers the drawers of the icons (once; later calls do nothing).
void registerobjecticons();
// The icon of an object's windows.
QIcon objectwindowicon(const Object& object);
