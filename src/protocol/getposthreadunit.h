// The link-at-position lookup of the rendering-server protocol: the lookup thread and the reading
// of its answers.
#pragma once

#include "protocol/geometry.h"
#include "protocol/posanswer.h"
#include "protocol/posthread.h"
