#pragma once
// Markup reading for String: the angle-bracket and square-bracket element
// readers, tag parsing and the comment-skipping steppers are String members
// (declared in kesp_string.h). This header brings the array types they fill.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
