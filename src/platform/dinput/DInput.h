#pragma once
// Everything game code needs from the DirectInput 7 subset.
#include "platform/com/Com.h"
#include "platform/dinput/DInputInterfaces.h"
#include "platform/dinput/DInputKeys.h"
#include "platform/dinput/DInputResults.h"
#include "platform/dinput/DInputTypes.h"
