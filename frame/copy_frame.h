// CCopyFrame: the program's only window, an edit box, a label and a button
// at fixed places; the button copies the edit box's text into the label.
#pragma once

#include "framework/framework.h"

class CCopyFrame : public CFrameWnd {
public:
    CCopyFrame();
    ~CCopyFrame() override;

protected:
    void OnCopyButton();

    DECLARE_MESSAGE_MAP()

private:
    CEdit m_edit;
    CStatic m_label;
    CButton m_button;
};
