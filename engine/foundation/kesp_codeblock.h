#pragma once
// Code-text reading for String: named blocks 'name { body }' with nested
// braces, comment and blank cleaning, token lists and 'key=value' lookups.
// The operations are String members (declared in kesp_string.h); this header
// brings the array types they fill.

#include "engine/foundation/kesp_markup.h"
