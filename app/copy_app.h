// CCopyApp: the program's application object.
#pragma once

#include "framework/framework.h"

class CCopyApp : public CWinApp {
public:
    CCopyApp();
    ~CCopyApp() override;

    BOOL InitInstance() override;
};

extern CCopyApp theApp;
