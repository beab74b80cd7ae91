// Identifiers of the main window's controls.
#pragma once

#define IDC_COPY_BUTTON 1000
#define IDC_LABEL 1001
#define IDC_EDIT 1002
