#pragma once
// Five more dialog rows: a static text with an optional icon, an inverted
// check box (ticked while its bool is false), a text row editing a String,
// a number row editing an int with a text box and two step buttons, and a
// list row that opens a panel of choices and stores the chosen id.
//
// A builder sets the bound value (and the icon, sample text, range or
// choices the kind needs) before the row is added to a panel.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/ui/kesp_button.h"
#include "engine/ui/kesp_textbox.h"
#include "game/ui/dialog_widget.h"

class DialogPanel;
class Sprite;

class DialogStatic : public DialogWidget {
public:
    explicit DialogStatic(const String& label, Sprite* icon = nullptr);
    ~DialogStatic() override;

    void Initialize() override;
    void Draw() override;

    Sprite* mIcon;
};

class DialogCheckboxInverted : public DialogCheckbox {
public:
    DialogCheckboxInverted(const String& label, bool* value);
    ~DialogCheckboxInverted() override;

    void Draw() override;
};

class DialogTextbox : public DialogWidget {
public:
    DialogTextbox(const String& label, String* value);
    ~DialogTextbox() override;

    void Initialize() override;
    void Draw() override;
    void Notify(void* sender) override;

    String* mBoundValue;
    TextBox mTextBox;
};

class DialogNumberbox : public DialogWidget {
public:
    DialogNumberbox(const String& label, int* value, const String& sample, int min, int max);
    ~DialogNumberbox() override;

    void Initialize() override;
    void Draw() override;
    void Notify(void* sender) override;

    // The number a text holds, as atoi reads it but saturated to an int.
    static int ParseInt(const char* text);

    int* mBoundValue;
    String mSampleText;
    TextBox mTextBox;
    Button mIncreaseButton;
    Button mDecreaseButton;
    int mMin;
    int mMax;

private:
    void Store(int candidate);
};

class DialogList : public DialogWidget {
public:
    struct Choice {
        String mText;
        int mId = 0;
    };

    DialogList(const String& label, int8_t* value);
    ~DialogList() override;

    void Initialize() override;
    void Draw() override;
    void Notify(void* sender) override;
    void TouchEnd(int x, int y) override;

    // A value clamped into the ids the choices give (0 to the largest).
    int Clamp(int value) const;

    int8_t* mBoundValue;
    Array<Choice> mChoices;
    CleanArray<int> mChoiceIndex;
    DialogPanel* mChoicePanel = nullptr;
};
