// The pictures of settings/skypictures.h as Qt images.
#pragma once

#include <QImage>

#include "settings/skypictures.h"

// An opaque RGB32 copy of the picture (a null image for an empty one).
QImage toqimage(const Tskypicture& picture);
