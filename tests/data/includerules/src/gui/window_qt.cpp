#include <QWidget>
#include "gui/logic.h"
