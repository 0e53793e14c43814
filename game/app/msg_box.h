#pragma once
// MsgBox: the game's modal message box with one or two buttons. Interim
// declaration: its owner completes it.

#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"

class MsgBox : public CPU {
public:
    MsgBox();
    ~MsgBox() override;

    void GoX(String text, KespPoint centre, bool twoButtons, std::function<void(String)> onAnswer);
    void GoNoThrottle(String text, KespPoint centre, bool twoButtons);
    void Click(String answer);
};

// True while a message box exists (a killed one until it is destroyed).
bool IsMsgBoxActive();
