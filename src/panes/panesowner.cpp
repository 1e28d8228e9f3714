#include "panesowner.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "cqgallery.h"
#include "messagepage.h"

namespace panes {

PanesOwner::PanesOwner(AppState &app, MainWindow &window, ServerItem &server) : m_app(app), m_window(window)
{
    if (window.panes().cq73)
        m_gallery = std::make_unique<CQGallery>(app, window, server);
    if (TextPage *text = window.panes().text) {
        m_messages = std::make_unique<MessagePage>(app, text, &window);
        // The page owns the controls; the actions end with this owner.
        m_messages->setParent(nullptr);
    }
}

PanesOwner::~PanesOwner() = default;

void PanesOwner::cmdCQs_Click(int index)
{
    if (m_gallery)
        m_gallery->cmdCQs_Click(index);
}

void PanesOwner::BuildStationIdPicture()
{
    if (m_gallery)
        m_gallery->BuildStationIdPicture();
}

} // namespace panes
