// TRUE and FALSE for the BOOL results of the classic interface. Macros, as
// code written against that interface expects, and guarded so that a window
// system header defining them too does not clash.
#pragma once

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
