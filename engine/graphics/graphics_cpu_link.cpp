// The CPU tree's drawing state on a Graphics object.

#include "engine/graphics/graphics_cpu_link.h"

#include "engine/graphics/kesp_graphics.h"

// Passes the clip, translation and colour calls of the CPU tree to one borrowed Graphics, which
// must outlive the link. Nothing is counted here, so the caller has to match each push with its
// pop.
void GraphicsCPUDrawLink::PushClip() { mGraphics.PushClip(); }
void GraphicsCPUDrawLink::Clip(float x, float y, float w, float h) { mGraphics.Clip(x, y, w, h); }
void GraphicsCPUDrawLink::PopClip() { mGraphics.PopClip(); }
void GraphicsCPUDrawLink::PushTranslate() { mGraphics.PushTranslate(); }
void GraphicsCPUDrawLink::Translate(float dx, float dy) { mGraphics.Translate(dx, dy); }
void GraphicsCPUDrawLink::PopTranslate() { mGraphics.PopTranslate(); }
void GraphicsCPUDrawLink::PushColor() { mGraphics.PushColor(); }
void GraphicsCPUDrawLink::PopColor() { mGraphics.PopColor(); }
