#include "game/ui/dialog_joystick_button_grabber.h"

int DialogJoystickButtonGrabber::gGrabbingCount = 0;
