#pragma once
// The drawing state that the CPU tree saves, changes and restores around each
// object, served by a Graphics object. The application installs one over its
// Graphics with SetCPUDrawLink.

#include "engine/app/kesp_cpu.h"

class Graphics;

class GraphicsCPUDrawLink : public CPUDrawLink {
public:
    explicit GraphicsCPUDrawLink(Graphics& graphics) : mGraphics(graphics) {}
    void PushClip() override;
    void Clip(float x, float y, float w, float h) override;
    void PopClip() override;
    void PushTranslate() override;
    void Translate(float dx, float dy) override;
    void PopTranslate() override;
    void PushColor() override;
    void PopColor() override;

private:
    Graphics& mGraphics;
};
