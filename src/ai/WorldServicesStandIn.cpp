// Stand-in for the AI and world-management subsystem (see the header).
#include "ai/WorldServicesStandIn.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/Events.h"
#include "ai/Senses.h"
#include "ai/WorldState.h"
#include "utility/blockFile.h"

#include "Fenwold/LandValidate.h"
#include "global/ProjectData.h"
#include "R3Adudez/Model.h"
#include "platform/win32/PathMap.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/collision.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>



