// Corda, the application framework: everything a program built on it
// includes. The program supplies a CWinApp object; the framework owns main.
#pragma once

#include "framework/button.h"
#include "framework/cmd_target.h"
#include "framework/cstring.h"
#include "framework/edit.h"
#include "framework/frame_wnd.h"
#include "framework/message_map.h"
#include "framework/static.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
