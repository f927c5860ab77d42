// The host layer: everything the analyzer may call of the machine it runs on.
#pragma once

#include "platform/graphics.h"
#include "platform/host.h"
