// Drawing of picture objects with Qt: the decoded pixels are wrapped in a QImage without copying,
// and only the part of the picture that lies inside the painter's clip is drawn, never scaled.
#pragma once

#include "platform/pictures/picture.h"

#include <QImage>

class QPainter;

namespace orvani {

// The drawing handle of a picture: a QImage over its pixels, Format_ARGB32, or Format_RGB32 for
// an opaque picture (same layout, drawn without blending). It is valid while the picture object
// lives. Making it neither copies nor touches the pixels, so the worker thread that decoded the
// picture may make it.
QImage ObtainDrawHandle(const TPictureObject& picture);

// Draws the picture with its pixel (0, 0) at (x, y): at most width x height pixels of it, and of
// those only what lies inside the painter's clipping and window.
void DrawPicture(QPainter& painter, const QImage& handle, int x, int y, int width, int height);

} // namespace orvani
