#include "net/client.h"
#include "gui/window_qt.h"
