// The main window's layout, its message map and the copy command.
#include "frame/copy_frame.h"

#include "frame/resource.h"

// Clicks on the button reach OnCopyButton through this map.
BEGIN_MESSAGE_MAP(CCopyFrame, CFrameWnd)
    ON_BN_CLICKED(IDC_COPY_BUTTON, &CCopyFrame::OnCopyButton)
END_MESSAGE_MAP()

CCopyFrame::CCopyFrame()
{
    // RECT holds edges, not sizes: this frame is 285 wide and 230 high. It is created first
    // because the controls take it as their parent.
    Create(nullptr, "Velmora", WS_OVERLAPPEDWINDOW, RECT{25, 25, 310, 255}, nullptr, nullptr, 0,
           nullptr);
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{25, 25, 250, 55}, this, IDC_EDIT);
    m_label.Create("", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{25, 60, 250, 90}, this, IDC_LABEL);
    m_button.Create("Copy button", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{25, 95, 150, 135}, this,
                    IDC_COPY_BUTTON);
}

CCopyFrame::~CCopyFrame() {}

// Replaces the label's previous text; an empty edit box therefore clears the label.
void CCopyFrame::OnCopyButton()
{
    CString str;
    m_edit.GetWindowText(str);
    m_label.SetWindowText(str);
}
