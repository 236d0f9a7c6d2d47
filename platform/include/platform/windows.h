// Umbrella header: every system service the package calls, as <windows.h> is on Windows.
#pragma once

#include "platform/types.h"
#include "platform/structs.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/memory.h"
#include "platform/files.h"
#include "platform/crtio.h"
#include "platform/sysinfo.h"
#include "platform/ini.h"
#include "platform/sync.h"
#include "platform/module.h"
#include "platform/resource.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/winddi.h"
#include "platform/wingdi.h"
